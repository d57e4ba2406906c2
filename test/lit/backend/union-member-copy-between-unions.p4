// REQUIRES: p4include
// A member of one union copied into the same member of another leaves the
// other members of the destination invalid, in the parser and in the
// control, like any header copied into a member; a whole union's copy
// keeps each member's validity as the source union has it.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s 2>&1 | FileCheck --allow-empty --check-prefix=QUIET %s
// QUIET-NOT: {{warning:|error:}}
// RUN: python3 %S/Inputs/print-ops.py %t/out.json | FileCheck %s
// CHECK:      P extract  ['u.a']
// CHECK-NEXT: P extract  ['u2.b']
// CHECK-NEXT: P primitive assign_header ['w.b', 'u2.b']
// CHECK-NEXT: P primitive assign_header ['u.b', 'u2.b']
// CHECK-NEXT: P primitive remove_header ['u.a']
// CHECK-NEXT: A assign_header ['v.b', 'u2.b']
// CHECK-NEXT: A remove_header ['v.a']
// CHECK-NEXT: A assign_union ['x', 'u']
// CHECK-NOT:  remove_header
#include <core.p4>
#include <pna.p4>

header a_t { bit<8> a0; }
header b_t { bit<8> b0; }
header_union u_t { a_t a; b_t b; }
struct headers_t { u_t u; u_t u2; u_t v; u_t w; u_t x; }
struct meta_t { }

parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.u.a);
        pkt.extract(hdr.u2.b);
        // Nothing of w may be valid yet: no removal.
        hdr.w.b = hdr.u2.b;
        hdr.u.b = hdr.u2.b;
        transition accept;
    }
}
control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    apply {
        hdr.v.b = hdr.u2.b;
        hdr.x = hdr.u;
    }
}
control D(packet_out pkt, inout headers_t hdr, in meta_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.u); pkt.emit(hdr.v); pkt.emit(hdr.w); pkt.emit(hdr.x); }
}
PNA_NIC(P(), C(), D()) main;
