// REQUIRES: p4include, pna-backend
// Each member of one union copied, one statement after the other, into the
// same member of another is a copy into a member like any other: it leaves
// the destination's other members invalid, in a control and in a parser
// state. After `u2.a = u.a; u2.b = u.b;` only u2.b can be valid (as u.b
// is), never u2.a; a whole union's copy `u2 = u` stays one union copy.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s 2>&1 | FileCheck --allow-empty --check-prefix=QUIET %s
// QUIET-NOT: {{warning:|error:}}
// RUN: %veska-json-check %t/out.json
// RUN: python3 %S/Inputs/print-ops.py %t/out.json | FileCheck %s
// CHECK:      P extract  ['u.a']
// CHECK-NEXT: P primitive assign_header ['w.a', 'u.a']
// CHECK-NEXT: P primitive assign_header ['w.b', 'u.b']
// CHECK-NEXT: P primitive remove_header ['w.a']
// CHECK-NEXT: A assign_header ['u2.a', 'u.a']
// CHECK-NEXT: A remove_header ['u2.b']
// CHECK-NEXT: A assign_header ['u2.b', 'u.b']
// CHECK-NEXT: A remove_header ['u2.a']
// CHECK-NEXT: A assign_union ['x', 'u']
// CHECK-NOT:  {{.}}
#include <core.p4>
#include <pna.p4>
header a_t { bit<8> x; }
header b_t { bit<16> z; }
header_union u_t { a_t a; b_t b; }
struct headers_t { u_t u; u_t u2; u_t w; u_t x; }
struct meta_t { }
parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.u.a);
        hdr.w.a = hdr.u.a;
        hdr.w.b = hdr.u.b;
        transition accept;
    }
}
control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    apply {
        hdr.u2.a = hdr.u.a;
        hdr.u2.b = hdr.u.b;
        hdr.x = hdr.u;
    }
}
control D(packet_out pkt, inout headers_t hdr, in meta_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr); }
}
PNA_NIC(P(), C(), D()) main;
