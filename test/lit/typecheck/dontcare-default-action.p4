// REQUIRES: p4-parser, p4include
// `_` for an out parameter in the actions list and in the default action:
// the two calls are the same call, as each `_` stands for no value.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s 2>&1 | FileCheck %s --allow-empty --implicit-check-not=error:
// RUN: test -s %t/out.json
// A different argument is still refused.
// RUN: %not %qzm-pna -DMISMATCH %s 2>&1 | FileCheck --check-prefix=MISMATCH %s
#include <core.p4>
#include <pna.p4>
struct H { }
struct M { bit<8> m; }
parser P(packet_in pkt, out H hdr, inout M meta, in pna_main_parser_input_metadata_t istd) {
    state start { transition accept; }
}
control C(inout H hdr, inout M meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    action a(out bit<8> q) { q = 1; }
#ifdef MISMATCH
    table t { actions = { a(_); } default_action = a(meta.m); }
#else
    table t { actions = { a(_); } default_action = a(_); }
#endif
    apply { t.apply(); }
}
control D(packet_out pkt, inout H hdr, in M meta, in pna_main_output_metadata_t ostd) {
    apply { }
}
PNA_NIC(P(), C(), D()) main;
// MISMATCH-NOT: Compiler Bug
// MISMATCH: error: {{.*}}argument does not match declaration in actions list
