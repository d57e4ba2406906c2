// REQUIRES: p4include, pna-backend
// Arguments of a table's default action and entries: named ones may come in
// any order, also where the action list binds the leading parameters, and a
// parameter left out takes its default value. A don't care argument stands
// only for an out parameter of an action called directly.
// RUN: %qzm-pna -o %t.json %s 2>&1 | FileCheck --allow-empty --check-prefix=QUIET %s
// QUIET-NOT: {{.}}
// RUN: FileCheck --input-file=%t.json --check-prefix=JSON %s
// RUN: %not %qzm-pna -DDONTCARE %s 2>&1 | FileCheck --check-prefix=DONTCARE %s
// With the front end's filling in of default values (in P4::PassRepeated)
// excluded, a default action or entry that leaves a parameter out is
// refused, not written with too few action data for the NIC's loader.
// RUN: %not %qzm-pna --excludeFrontendPasses P4::PassRepeated -o %t-excluded.json %s 2>&1 \
// RUN:   | FileCheck --check-prefix=EXCLUDED --implicit-check-not=error: %s
// RUN: test ! -e %t-excluded.json
#include <core.p4>
#include <pna.p4>
header h_t { bit<8> a; bit<8> b; }
struct H { h_t h; }
struct M { bit<8> x; }
parser P(packet_in pkt, out H hdr, inout M m, in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}
control C(inout H hdr, inout M m, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    action add(inout bit<8> v, bit<8> d) { v = v + d; }
    action put(bit<8> d = 5) { hdr.h.a = d; }
    action get(in bit<8> x, out bit<8> y, bit<8> d) { y = x + d; }
#ifndef DONTCARE
    table t {
        key = { hdr.h.a : exact; }
        actions = { add(hdr.h.b); }
        const entries = { 1 : add(d = 7, v = hdr.h.b); }
        default_action = add(d = 3, v = hdr.h.b);
    }
    table u {
        key = { hdr.h.a : exact; }
        actions = { put; }
// EXCLUDED-DAG: table-call-arguments.p4([[# @LINE+1]]): [--Werror=unsupported] error: put(): a parameter left out takes its default value only by P4::PassRepeated, which cannot be excluded here
        const entries = { 2 : put(); }
// EXCLUDED-DAG: table-call-arguments.p4([[# @LINE+1]]): [--Werror=unsupported] error: put(): a parameter left out takes its default value only by P4::PassRepeated, which cannot be excluded here
        default_action = put();
    }
// JSON: "name" : "C.t"
// JSON: "default_entry"
// JSON: "action_data" : ["0x3"]
// JSON: "action_data" : ["0x7"]
// JSON: "name" : "C.u"
// JSON: "default_entry"
// JSON: "action_data" : ["0x5"]
// JSON: "action_data" : ["0x5"]
    apply { t.apply(); u.apply(); get(hdr.h.a, m.x, 1); get(y = _, x = m.x, d = 2); }
#else
    table t {
        key = { hdr.h.a : exact; }
        actions = { put; }
// DONTCARE: [[@LINE+1]]): [--Werror=type-error] error: _: don't care argument is only allowed for out parameters
        default_action = put(_);
    }
    apply {
        t.apply();
// DONTCARE: [[@LINE+1]]): [--Werror=type-error] error: _: don't care argument is only allowed for out parameters
        get(_, m.x, 1);
// DONTCARE: [[@LINE+1]]): [--Werror=type-error] error: d = _: don't care argument is only allowed for out parameters
        get(d = _, y = m.x, x = hdr.h.a);
// DONTCARE: [[@LINE+1]]): [--Werror=type-error] error: v = _: don't care argument is only allowed for out parameters
        add(v = _, d = 1);
    }
#endif
}
control D(packet_out pkt, inout H hdr, in M m, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}
PNA_NIC(P(), C(), D()) main;
