// REQUIRES: p4include, pna-backend
// A union stack copied whole in a parser may make any member of any of its
// elements valid: a member extracted into afterwards, in the same state or
// a later one, leaves the other member of its element invalid, at a
// constant index and in the element an extract into the next one fills.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s 2>&1 | FileCheck --allow-empty --check-prefix=QUIET %s
// QUIET-NOT: {{warning:|error:}}
// RUN: %veska-json-check %t/out.json
// RUN: python3 %S/Inputs/print-ops.py --expressions %t/out.json | FileCheck %s
// CHECK:      P extract  {{\[\['vs', 'a'\]\]}}
// CHECK-NEXT: P primitive assign_union_stack ['us', 'vs']
// CHECK-NEXT: P extract  ['us[0].b']
// CHECK-NEXT: P primitive remove_header ['us[0].a']
// CHECK-NEXT: P extract  {{\[\['us', 'b'\]\]}}
// CHECK-NEXT: P primitive remove_header ['access_union_header(dereference_union_stack(us, last_stack_index(us)), 0)']
// CHECK-NOT:  remove_header
#include <core.p4>
#include <pna.p4>
header a_t { bit<8> x; }
header b_t { bit<16> z; }
header_union u_t { a_t a; b_t b; }
struct headers_t { u_t[2] us; u_t[2] vs; }
struct meta_t { }
parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.vs.next.a);
        hdr.us = hdr.vs;
        pkt.extract(hdr.us[0].b);
        transition select(hdr.us[0].b.z) {
            0: accept;
            default: more;
        }
    }
    state more {
        pkt.extract(hdr.us.next.b);
        transition accept;
    }
}
control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    apply { }
}
control D(packet_out pkt, inout headers_t hdr, in meta_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr); }
}
PNA_NIC(P(), C(), D()) main;
