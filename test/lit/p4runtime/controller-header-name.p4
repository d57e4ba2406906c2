// REQUIRES: p4include
// A controller header is found by the controller under the name its
// annotation gives: an empty one is refused, as an empty @name is, and the
// header is left out of the P4Info.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %not %qzm-pna --p4runtime-files %t/p.txtpb %s 2>&1 | FileCheck --implicit-check-not=error: %s
// RUN: FileCheck --check-prefix=INFO %s < %t/p.txtpb
// INFO-NOT: controller_packet_metadata
#include <core.p4>
#include <pna.p4>
// CHECK: controller-header-name.p4([[#@LINE+1]]): [--Werror=invalid] error: @controller_header: a controller header's name must not be empty
@controller_header("")
header pin_t { bit<8> port; }
struct headers_t { pin_t pin; }
struct meta_t { }
parser P(packet_in pkt, out headers_t hdr, inout meta_t meta, in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.pin); transition accept; }
}
control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd, inout pna_main_output_metadata_t ostd) { apply { } }
control D(packet_out pkt, inout headers_t hdr, in meta_t meta, in pna_main_output_metadata_t ostd) { apply { pkt.emit(hdr.pin); } }
PNA_NIC(P(), C(), D()) main;
