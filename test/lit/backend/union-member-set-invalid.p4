// Making one member of a header union invalid makes the whole union invalid:
// the target's remove_header changes that header only, so the members that
// may be valid are removed too, in an action and in a parser state. Where
// the statements next to it make the other members invalid themselves, as a
// program clearing a union member by member does, they add nothing.
// REQUIRES: p4include
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s 2>&1 | FileCheck --allow-empty --check-prefix=QUIET %s
// QUIET-NOT: {{warning|error|Bug}}
// RUN: %veska-json-check %t/out.json
// RUN: python3 %S/Inputs/print-ops.py %t/out.json | FileCheck %s
// CHECK:      P extract  ['u.a']
// CHECK-NEXT: P primitive remove_header ['u.b']
// CHECK-NEXT: P primitive remove_header ['u.a']
// CHECK-NEXT: P extract  ['h2']
// CHECK:      A remove_header ['u.a']
// CHECK-NEXT: A remove_header ['u.c']
// CHECK-NEXT: A remove_header ['u.b']
// CHECK-NEXT: A assign
// CHECK-NEXT: A remove_header ['u.a']
// CHECK-NEXT: A remove_header ['u.b']
// CHECK-NEXT: A remove_header ['u.c']
// CHECK-NEXT: A assign
// CHECK-NOT:  remove_header
#include <core.p4>
#include <pna.p4>
header h_t { bit<8> k; }
header a_t { bit<8> x; }
header b_t { bit<16> y; }
header c_t { bit<32> z; }
header_union u_t { a_t a; b_t b; c_t c; }
struct headers_t { h_t h; u_t u; h_t h2; }
struct metadata_t { bit<8> m; }
parser P(packet_in pkt, out headers_t hdr, inout metadata_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.h);
        transition select(hdr.h.k) { 1: a; default: accept; }
    }
    state a {
        pkt.extract(hdr.u.a);
        hdr.u.b.setInvalid();
        pkt.extract(hdr.h2);
        transition accept;
    }
}
control C(inout headers_t hdr, inout metadata_t meta,
          in pna_main_input_metadata_t istd, inout pna_main_output_metadata_t ostd) {
    action drop_b() { hdr.u.b.setInvalid(); hdr.h.k = 1; }
    action clear() {
        hdr.u.a.setInvalid();
        hdr.u.b.setInvalid();
        hdr.u.c.setInvalid();
        hdr.h.k = 2;
    }
    table t {
        key = { hdr.h.k: exact; }
        actions = { drop_b; clear; NoAction; }
        default_action = NoAction();
    }
    apply { t.apply(); }
}
control D(packet_out pkt, inout headers_t hdr, in metadata_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); pkt.emit(hdr.u); pkt.emit(hdr.h2); }
}
PNA_NIC(P(), C(), D()) main;
