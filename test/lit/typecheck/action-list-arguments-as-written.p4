// REQUIRES: p4include, pna-backend
// A default action or an entry that gives a bound parameter of the actions
// list another value, leaves out a parameter, or names another action of
// the same name, is refused quoting the calls and arguments as the program
// wrote them: not with the casts and widths checking the call gave them
// ('(bit<8>)8w2' for '2', 'a((bit<8>)8w1)' for 'a(1)').
// RUN: %not %qzm-pna -DCASE=1 -o %t.json %s 2>&1 | FileCheck --check-prefix=DEFAULT --implicit-check-not=error: %s
// RUN: %not %qzm-pna -DCASE=2 -o %t.json %s 2>&1 | FileCheck --check-prefix=ENTRY --implicit-check-not=error: %s
// RUN: %not %qzm-pna -DCASE=3 -o %t.json %s 2>&1 | FileCheck --check-prefix=NAMED --implicit-check-not=error: %s
// RUN: %not %qzm-pna -DCASE=4 -o %t.json %s 2>&1 | FileCheck --check-prefix=SIGNED --implicit-check-not=error: %s
// RUN: %not %qzm-pna -DCASE=5 -o %t.json %s 2>&1 | FileCheck --check-prefix=MISSING --implicit-check-not=error: %s
// RUN: %not %qzm-pna -DCASE=6 -o %t.json %s 2>&1 | FileCheck --check-prefix=OTHER --implicit-check-not=error: %s
// RUN: %not %qzm-pna -DCASE=7 -o %t.json %s 2>&1 | FileCheck --check-prefix=EXPR --implicit-check-not=error: %s
// The list's action named by an absolute path keeps its dot: "a() and a"
// read as one action told apart from itself.
// RUN: %not %qzm-pna -DCASE=8 -o %t.json %s 2>&1 | FileCheck --check-prefix=LISTED --implicit-check-not=error: %s
#include <pna.p4>
header h_t { bit<8> a; }
struct headers_t { h_t h; }
struct meta_t { bit<8> v; }
parser P(packet_in pkt, out headers_t hdr, inout meta_t meta, in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}
action a(in bit<8> w, bit<8> v) { }
control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd, inout pna_main_output_metadata_t ostd) {
    action a(in bit<8> w, bit<8> v) { meta.v = w + v; }
    action s(in int<8> w, bit<8> v) { meta.v = (bit<8>)w + v; }
#if CASE == 1
    table t { key = { meta.v : exact; } actions = { a(1); } default_action = a(2, 5); }
// DEFAULT:      action-list-arguments-as-written.p4([[# @LINE-1]]): [--Werror=type-error] error: 2: argument does not match declaration in actions list: 1
// DEFAULT-NEXT: {{^}}    table t { key = { meta.v : exact; } actions = { a(1); } default_action = a(2, 5); }
// DEFAULT-NEXT: {{^                                                                             \^$}}
// DEFAULT-NEXT: action-list-arguments-as-written.p4([[# @LINE-4]])
// DEFAULT-NEXT: {{^}}    table t { key = { meta.v : exact; } actions = { a(1); } default_action = a(2, 5); }
// DEFAULT-NEXT: {{^                                                      \^$}}
#elif CASE == 2
    table t { key = { meta.v : exact; } actions = { a(1); } const entries = { 1 : a(1 + 1, 2); } }
// ENTRY:        action-list-arguments-as-written.p4([[# @LINE-1]]): [--Werror=type-error] error: 1 + 1: argument does not match declaration in actions list: 1
#elif CASE == 3
    table t { key = { meta.v : exact; } actions = { a(w = 1); } default_action = a(w = 2, v = 5); }
// NAMED:        action-list-arguments-as-written.p4([[# @LINE-1]]): [--Werror=type-error] error: w = 2: argument does not match declaration in actions list: w = 1
#elif CASE == 4
    table t { key = { meta.v : exact; } actions = { s(-1); } default_action = s(1, 5); }
// SIGNED:       action-list-arguments-as-written.p4([[# @LINE-1]]): [--Werror=type-error] error: 1: argument does not match declaration in actions list: -1
#elif CASE == 5
    table t { key = { meta.v : exact; } actions = { a(1); } default_action = a(1); }
// MISSING:      [--Werror=type-error] error: v: parameter should be assigned in call a(1)
// MISSING:      action-list-arguments-as-written.p4([[# @LINE-2]])
#elif CASE == 6
    table t { key = { meta.v : exact; } actions = { a(1); } default_action = .a(1, 2); }
// OTHER:        action-list-arguments-as-written.p4([[# @LINE-1]]): [--Werror=type-error] error: .a(1, 2) and a refer to different actions
#elif CASE == 7
    table t { key = { meta.v : exact; } actions = { a(meta.v + 1); } default_action = a(meta.v + 2, 5); }
// EXPR:         action-list-arguments-as-written.p4([[# @LINE-1]]): [--Werror=type-error] error: meta.v + 2: argument does not match declaration in actions list: meta.v + 1
#elif CASE == 8
    table t { key = { meta.v : exact; } actions = { .a(1); } const entries = { 1 : a(1, 2); } }
// LISTED:       action-list-arguments-as-written.p4([[# @LINE-1]]): [--Werror=type-error] error: a(1, 2) and .a refer to different actions
// LISTED-NEXT:  {{^}}    table t { key = { meta.v : exact; } actions = { .a(1); } const entries = { 1 : a(1, 2); } }
// LISTED-NEXT:  {{^                                                                                \^+$}}
// LISTED-NEXT:  action-list-arguments-as-written.p4([[# @LINE-4]])
// LISTED-NEXT:  {{^}}    table t { key = { meta.v : exact; } actions = { .a(1); } const entries = { 1 : a(1, 2); } }
// LISTED-NEXT:  {{^                                                      \^+$}}
#endif
    apply { t.apply(); }
}
control D(packet_out pkt, inout headers_t hdr, in meta_t meta, in pna_main_output_metadata_t ostd) { apply { pkt.emit(hdr.h); } }
PNA_NIC(P(), C(), D()) main;
