// REQUIRES: p4include, pna-backend
// Local header stacks start invalid: every element gets a remove_header where
// the stack is declared, in element order, ahead of the statements that
// follow; a stack declared in a nested block inside a branch is reset only on
// that branch, after the block has been flattened and its declaration moved
// to the control.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s
// RUN: grep -E '"(name|op)" :|"value" : "[a-z]_0\[' %t/out.json | FileCheck %s
#include <core.p4>
#include <pna.p4>
header h_t { bit<8> a; }
struct headers_t { }
struct meta_t { bit<8> m; bit<8> n; }
parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start { transition accept; }
}
control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    apply {
        h_t[3] s;
        s[1].setValid();
        s[1].a = meta.n;
        if (meta.n == 2) {
            { h_t[2] t; t[0].setValid(); t[0].a = s[1].a + 1; meta.m = t[0].a; }
        } else {
            meta.m = s[1].a;
        }
    }
}
control D(packet_out pkt, inout headers_t hdr, in meta_t meta,
          in pna_main_output_metadata_t ostd) { apply { } }
PNA_NIC(P(), C(), D()) main;
// CHECK-LABEL: "name" : "localstackresets26"
// CHECK-NEXT:    "op" : "remove_header"
// CHECK-NEXT:    "value" : "t_0[0]"
// CHECK-NEXT:    "op" : "remove_header"
// CHECK-NEXT:    "value" : "t_0[1]"
// CHECK-NEXT:    "op" : "add_header"
// CHECK-NEXT:    "value" : "t_0[0]"
// CHECK-NEXT:    "op" : "assign"
// CHECK-LABEL: "name" : "localstackresets28"
// CHECK-NOT:     remove_header
// CHECK-LABEL: "name" : "localstackresets22"
// CHECK-NEXT:    "op" : "remove_header"
// CHECK-NEXT:    "value" : "s_0[0]"
// CHECK-NEXT:    "op" : "remove_header"
// CHECK-NEXT:    "value" : "s_0[1]"
// CHECK-NEXT:    "op" : "remove_header"
// CHECK-NEXT:    "value" : "s_0[2]"
// CHECK-NEXT:    "op" : "add_header"
// CHECK-NEXT:    "value" : "s_0[1]"
// CHECK-NEXT:    "op" : "assign"
// CHECK-NEXT:    "name" : "main_control"
