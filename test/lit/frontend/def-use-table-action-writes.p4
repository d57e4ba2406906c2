// REQUIRES: p4include, pna-backend
// Applying a table runs one of its actions, which writes the out and inout
// arguments bound in the action list: a variable that every action of the
// table writes, through such an argument or in its body, is set after it,
// in a control and through a sub-control's out parameter. Past a switch on
// action_run that no case of ran, or in its default case, an action that
// exits brings nothing. A table with an action that writes nothing still
// leaves the variable unset.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna --Werror -o %t/out.json %s
// RUN: %qzm-pna -DUNSET -o %t/unset.json %s 2>&1 | FileCheck %s --implicit-check-not=warning:
#include <core.p4>
#include <pna.p4>
header h_t { bit<8> a; bit<8> b; }
struct H { h_t h; }
struct M { bit<8> x; }
parser P(packet_in pkt, out H hdr, inout M m, in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}
control Sub(out bit<8> q) {
    action w(out bit<8> o) { o = 3; }
    table u { actions = { w(q); } const default_action = w(q); }
    apply { u.apply(); }
}
#ifdef UNSET
control U(inout bit<8> r) {
    bit<8> y;
    action a1(out bit<8> x) { x = 1; }
    action skip() { }
    table t { key = { r: exact; } actions = { a1(y); skip; } default_action = skip(); }
    apply {
        t.apply();
        r = y;
        // CHECK: def-use-table-action-writes.p4([[# @LINE-1]]): [--Wwarn=uninitialized-use] warning: y may be uninitialized
    }
}
#endif
control C(inout H hdr, inout M m, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    bit<8> v;
    bit<8> k;
    action a1(out bit<8> x) { x = 1; }
    action a2() { k = 2; }
    action s1() { }
    action s2() { exit; }
    table t { actions = { a1(v); } const default_action = a1(v); }
    table keyed { key = { hdr.h.a: exact; } actions = { a1(k); a2; } default_action = a2(); }
    table sw { key = { hdr.h.a: exact; } actions = { s1; s2; } default_action = s1(); }
    table sd { key = { hdr.h.a: exact; } actions = { s1; s2; } default_action = s1(); }
    table se { key = { hdr.h.a: exact; } actions = { s1; s2; } default_action = s2(); }
    Sub() sub;
#ifdef UNSET
    U() unset;
#endif
    apply {
        t.apply();
        hdr.h.b = v;
        keyed.apply();
        hdr.h.a = k;
        sub.apply(m.x);
        bit<8> c;
        switch (sw.apply().action_run) { s1: { c = 1; } }
        hdr.h.b = c;
        bit<8> d;
        switch (sd.apply().action_run) { s1: { d = 1; } default: { } }
        hdr.h.b = d;
        bit<8> e;
        switch (se.apply().action_run) { s1: { e = 1; } }
        hdr.h.b = e;
#ifdef UNSET
        unset.apply(hdr.h.a);
#endif
    }
}
control D(packet_out pkt, inout H hdr, in M m, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}
PNA_NIC(P(), C(), D()) main;
