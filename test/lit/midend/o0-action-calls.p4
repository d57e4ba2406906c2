// REQUIRES: p4include
// Without optimisation ("-O0") actions are neither inlined nor stripped of
// their parameters, which the target needs: a direct call that passes an
// argument to a parameter with a direction (also a default value the call
// leaves out), or a run-time value to a directionless one, is refused by the
// mid end, and an action that calls another one by the back end, each at
// the user's call, also where the call runs under a condition. A directionless
// parameter bound to a constant is accepted. With optimisation all of it
// compiles.
// RUN: %not %qzm-pna -O0 -DDIRECT %s 2>&1 | FileCheck --check-prefix=DIRECT --implicit-check-not=error: %s
// DIRECT: o0-action-calls.p4(59): [--Werror=unsupported] error: calling action set_in directly with an argument for its in parameter v is not supported without optimisation ("-O0")
// DIRECT: o0-action-calls.p4(60): [--Werror=unsupported] error: calling action bump directly with an argument for its inout parameter v is not supported without optimisation ("-O0")
// DIRECT: o0-action-calls.p4(61): [--Werror=unsupported] error: calling action get directly with an argument for its out parameter v is not supported without optimisation ("-O0")
// DIRECT: o0-action-calls.p4(62): [--Werror=unsupported] error: calling action set directly with a value for its parameter v that is not a compile-time constant is not supported without optimisation ("-O0")
// DIRECT: o0-action-calls.p4(63): [--Werror=unsupported] error: calling action set_def directly with an argument for its in parameter v
// DIRECT: o0-action-calls.p4(64): [--Werror=unsupported] error: calling action set_def directly with an argument for its in parameter v
// RUN: %not %qzm-pna -O0 %s 2>&1 | FileCheck --check-prefix=NESTED --implicit-check-not=error: %s
// NESTED: o0-action-calls.p4(45): [--Werror=unsupported] error: set: calling an action from another action is not supported without optimisation ("-O0" does not inline actions)
// NESTED: o0-action-calls.p4(46): [--Werror=unsupported] error: set: calling an action
// NESTED: o0-action-calls.p4(46): [--Werror=unsupported] error: twice: calling an action
// RUN: %not %qzm-pna -O0 -DCOND %s 2>&1 | FileCheck --check-prefixes=NESTED,COND --implicit-check-not=error: %s
// COND: o0-action-calls.p4(49): [--Werror=unsupported] error: set: calling an action from another action
// COND: o0-action-calls.p4(49): [--Werror=unsupported] error: twice: calling an action from another action
// RUN: %qzm-pna -DDIRECT %s
// RUN: %qzm-pna -DCOND %s
// RUN: %qzm-pna %s
#include <core.p4>
#include <pna.p4>

header eth_t { bit<48> dst; bit<48> src; bit<16> type; }
struct headers_t { eth_t eth; }
struct meta_t { bit<8> m; }

parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.eth); transition accept; }
}
control C(inout headers_t hdr, inout meta_t meta,
          in pna_main_input_metadata_t istd, inout pna_main_output_metadata_t ostd) {
    action set(bit<8> v) { meta.m = v; }
    action set_in(in bit<8> v) { meta.m = v; }
    action bump(inout bit<8> v) { v = v + 1; }
    action get(out bit<8> v) { v = meta.m; }
    action set_def(in bit<8> v = 3) { meta.m = v; }
    action twice() { set(hdr.eth.type[7:0]); }
    action outer() { set(1); twice(); }
    table t { key = { hdr.eth.dst : exact; } actions = { outer; NoAction; } }
#ifdef COND
    action cond() { if (hdr.eth.type == 1) { set(2); } else { twice(); } }
    table u { key = { hdr.eth.src : exact; } actions = { cond; NoAction; } }
#endif
    apply {
        t.apply();
        set(3);
#ifdef COND
        u.apply();
#endif
#ifdef DIRECT
        set_in(hdr.eth.type[7:0]);
        bump(meta.m);
        get(meta.m);
        set(hdr.eth.src[7:0]);
        set_def();
        set_def();
#endif
    }
}
control D(packet_out pkt, inout headers_t hdr, in meta_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.eth); }
}
PNA_NIC(P(), C(), D()) main;
