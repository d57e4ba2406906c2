// REQUIRES: p4include, pna-backend
// An action parameter the target refuses (a bool) is reported once, at the
// parameter: the arguments given to it in const entries or in the default
// action are not reported again, and no file is written.
//   ENTRIES  two const entries call the action
//   DEFAULT  the default action calls it
// RUN: rm -rf %t && mkdir -p %t
// RUN: %not %qzm-pna -DENTRIES -o %t/entries.json %s 2>&1 \
// RUN:   | FileCheck --implicit-check-not=error: %s
// RUN: %not %qzm-pna -DDEFAULT -o %t/default.json %s 2>&1 \
// RUN:   | FileCheck --implicit-check-not=error: %s
// RUN: test ! -e %t/entries.json && test ! -e %t/default.json
// CHECK: refused-parameter-arguments.p4([[# @LINE+10]]): [--Werror=invalid] error: v: action parameters must be bit<> or int<> on this target
#include <core.p4>
#include <pna.p4>
struct H { }
struct M { bit<8> m; }
parser P(packet_in pkt, out H hdr, inout M meta, in pna_main_parser_input_metadata_t istd) {
    state start { transition accept; }
}
control C(inout H hdr, inout M meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    action s(bool v) { meta.m = v ? 8w1 : 8w2; }
    table t {
        key = { meta.m : exact; }
        actions = { s; NoAction; }
#ifdef ENTRIES
        const entries = { 1 : s(true); 2 : s(false); }
#else
        default_action = s(true);
#endif
    }
    apply { t.apply(); }
}
control D(packet_out pkt, inout H hdr, in M meta, in pna_main_output_metadata_t ostd) {
    apply { }
}
PNA_NIC(P(), C(), D()) main;
