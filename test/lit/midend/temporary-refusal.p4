// REQUIRES: p4include
// A call inside an argument is moved into a temporary of the compiler's;
// refused under a condition, it is reported at the call and quoted as the
// program wrote it, as is the statement that reads the temporary.
// RUN: %not %qzm-pna -o %t.json %s 2>&1 | FileCheck %s --implicit-check-not=error:
#include <core.p4>
#include <pna.p4>
header h_t { bit<32> a; bit<32> b; bit<8> f; }
struct H { h_t h; }
struct M { bit<32> x; }
parser P(packet_in pkt, out H hdr, inout M m, in pna_main_parser_input_metadata_t i) {
    state start { pkt.extract(hdr.h); transition accept; }
}
control C(inout H hdr, inout M m, in pna_main_input_metadata_t i, inout pna_main_output_metadata_t o) {
    Hash<bit<32>>(PNA_HashAlgorithm_t.CRC32) hs;
    action a() {
        if (hdr.h.f == 1) {
            m.x = hs.get_hash(is_net_port(i.input_port));
// CHECK: temporary-refusal.p4([[#@LINE-1]]): [--Werror=target-error] error: is_net_port(i.input_port): Conditional execution in actions unsupported on this target
// CHECK-NEXT: m.x = hs.get_hash(is_net_port(i.input_port));
// CHECK-NEXT: {{^ *}}^^^^^^^^^^^^^^^^^^^^^^^^^{{$}}
// CHECK: temporary-refusal.p4([[#@LINE-4]]): [--Werror=target-error] error: m.x = hs.get_hash(is_net_port(i.input_port)): Conditional execution in actions unsupported on this target
        }
    }
    table t { key = { hdr.h.f : exact; } actions = { a; } }
    apply { t.apply(); hdr.h.a = m.x; }
}
control D(packet_out pkt, inout H hdr, in M m, in pna_main_output_metadata_t o) { apply { pkt.emit(hdr.h); } }
PNA_NIC(P(), C(), D()) main;
