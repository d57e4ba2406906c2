// REQUIRES: p4include, pna-backend
// A conditional in the else branch of another belongs to that branch, as in
// C: a chain of conditionals picks the first true condition's value.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna --pp %t/out.p4 -o %t/out.json %s 2>&1 | FileCheck --allow-empty --check-prefix=QUIET %s
// QUIET-NOT: {{warning:|error:}}
// RUN: FileCheck %s < %t/out.p4
// CHECK: hdr.h.b = (hdr.h.a == 1 ? 8w2 : (hdr.h.a == 2 ? 8w3 : 8w4));
// CHECK: bool r = (m.c ? true : (m.d ? false : true));
#include <core.p4>
#include <pna.p4>
header h_t { bit<8> a; bit<8> b; }
struct H { h_t h; }
struct M { bit<8> x; bool c; bool d; }
parser P(packet_in pkt, out H hdr, inout M m, in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}
control C(inout H hdr, inout M m, in pna_main_input_metadata_t istd, inout pna_main_output_metadata_t ostd) {
    apply {
        hdr.h.b = hdr.h.a == 1 ? 8w2 : hdr.h.a == 2 ? 8w3 : 8w4;
        bool r = m.c ? true : m.d ? false : true;
        if (r) hdr.h.a = 9;
    }
}
control D(packet_out pkt, inout H hdr, in M m, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}
PNA_NIC(P(), C(), D()) main;
