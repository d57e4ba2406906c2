// REQUIRES: p4include
// A controller header's P4Runtime id comes from its type's control-plane
// name, not from the name its annotation gives. Two header types that
// share a control-plane name, under two different annotation names, would
// give the controller two packet metadata of one id: that is reported as a
// duplicate name, where the second type takes the name, never as an
// internal error.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %not %qzm-pna --p4runtime-files %t/p.txtpb %s 2>&1 | FileCheck --implicit-check-not=error: %s
// The name taken from the first type's @name is reported at the second
// type's own name.
// RUN: %not %qzm-pna -DSWAPPED --p4runtime-files %t/s.txtpb %s 2>&1 | FileCheck --check-prefix=SWAPPED --implicit-check-not=error: %s
#include <core.p4>
#include <pna.p4>

#ifdef SWAPPED
@name("pout_t") @controller_header("packet_in") header pin_t { bit<8> a; }
// SWAPPED: controller-header-shared-name.p4([[#@LINE+1]]): [--Werror=duplicate] error: Name 'pout_t' is used for multiple controller header types, whose controller packet metadata would share one id in the P4Info message
@controller_header("packet_out") header pout_t { bit<8> b; }
#else
@controller_header("packet_in") header pin_t { bit<8> a; }
// CHECK: controller-header-shared-name.p4([[#@LINE+1]]): [--Werror=duplicate] error: Name 'pin_t' is used for multiple controller header types, whose controller packet metadata would share one id in the P4Info message
@name("pin_t") @controller_header("packet_out") header pout_t { bit<8> b; }
#endif
// CHECK: [--Werror=duplicate] error: Found 1 duplicate name(s) in the P4Info

// SWAPPED: [--Werror=duplicate] error: Found 1 duplicate name(s) in the P4Info

struct H { pin_t h; }
struct M { }
parser P(packet_in pkt, out H hdr, inout M meta, in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}
control C(inout H hdr, inout M meta, in pna_main_input_metadata_t istd, inout pna_main_output_metadata_t ostd) { apply { } }
control D(packet_out pkt, inout H hdr, in M meta, in pna_main_output_metadata_t ostd) { apply { pkt.emit(hdr.h); } }
PNA_NIC(P(), C(), D()) main;
