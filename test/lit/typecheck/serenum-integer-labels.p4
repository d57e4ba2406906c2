// REQUIRES: p4-parser, p4include
// An integer labels a serializable-enum key as a value of the underlying
// type, in a table entry and in a select case of several keys, and still
// types when it is checked again; a member of another enum stays refused.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s
// RUN: test -s %t/out.json
// RUN: %not %qzm-pna -DOTHER %s 2>&1 | FileCheck %s
#include <core.p4>
#include <pna.p4>
enum bit<8> SE { A = 1, B = 2 }
enum bit<8> Other { X = 1 }
struct H { }
struct M { SE s; bit<8> m; }
parser P(packet_in pkt, out H hdr, inout M meta, in pna_main_parser_input_metadata_t istd) {
    state start { transition select(meta.s, meta.m) { (1, 2): accept; default: reject; } }
}
control C(inout H hdr, inout M meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
#ifdef OTHER
    table t { key = { meta.s : exact; } actions = { NoAction; } const entries = { Other.X : NoAction(); } }
#else
    table t { key = { meta.s : exact; } actions = { NoAction; } const entries = { 1 : NoAction(); } }
#endif
    apply { t.apply(); }
}
control D(packet_out pkt, inout H hdr, in M meta, in pna_main_output_metadata_t ostd) {
    apply { }
}
PNA_NIC(P(), C(), D()) main;
// CHECK-NOT: Compiler Bug
// CHECK: serenum-integer-labels.p4(21): [--Werror=type-error] error:
