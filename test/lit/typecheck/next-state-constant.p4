// REQUIRES: p4-parser, p4include
// A constant named as a parser's next state stays a name through constant
// folding and is refused by type checking, as a transition and in a case.
// RUN: %not %qzm-pna %s 2>&1 | FileCheck --check-prefix=TRANSITION %s
// RUN: %not %qzm-pna -DSELECT %s 2>&1 | FileCheck --check-prefix=SELECT %s
#include <core.p4>
#include <pna.p4>
const bit<8> K = 7;
struct H { }
struct M { bit<8> m; }
parser P(packet_in pkt, out H hdr, inout M meta, in pna_main_parser_input_metadata_t istd) {
#ifdef SELECT
    state start { transition select(meta.m) { 1: accept; default: K; } }
#else
    state start { transition K; }
#endif
}
control C(inout H hdr, inout M meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    apply { }
}
control D(packet_out pkt, inout H hdr, in M meta, in pna_main_output_metadata_t ostd) {
    apply { }
}
PNA_NIC(P(), C(), D()) main;
// TRANSITION-NOT: Compiler Bug
// TRANSITION: next-state-constant.p4(15): [--Werror=type-error] error: K must be state
// TRANSITION-NOT: Compiler Bug
// SELECT-NOT: Compiler Bug
// SELECT: next-state-constant.p4(13): [--Werror=type-error] error: {{.*}}must be state
// SELECT-NOT: Compiler Bug
