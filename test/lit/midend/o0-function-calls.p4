// REQUIRES: p4include
// Without optimisation ("-O0") functions are not inlined, and the target has
// no call of its own: every call of a P4 function, in a parser state, an
// action or a control's body, as a statement or inside an expression, is
// refused by the mid end at the user's call, with one message that names the
// cause. A call inside a function body is left to the call of that function.
// With optimisation all of it compiles.
// RUN: %not %qzm-pna -O0 %s 2>&1 | FileCheck --implicit-check-not=error: %s
// CHECK: o0-function-calls.p4(31): [--Werror=unsupported] error: low: calling a function is not supported without optimisation ("-O0" does not inline functions)
// CHECK: o0-function-calls.p4(32): [--Werror=unsupported] error: bump: calling a function
// CHECK: o0-function-calls.p4(38): [--Werror=unsupported] error: low: calling a function
// CHECK: o0-function-calls.p4(38): [--Werror=unsupported] error: bump: calling a function
// CHECK: o0-function-calls.p4(42): [--Werror=unsupported] error: both: calling a function
// CHECK: o0-function-calls.p4(43): [--Werror=unsupported] error: bump: calling a function
// RUN: %qzm-pna -o %t.json %s
#include <core.p4>
#include <pna.p4>

header eth_t { bit<48> dst; bit<48> src; bit<16> type; }
struct headers_t { eth_t eth; }
struct meta_t { bit<8> m; }

bit<8> low(in bit<16> v) { return v[7:0]; }
bit<8> both(in bit<16> v) { return low(v) ^ v[15:8]; }
void bump(inout bit<8> v) { v = v + 1; }

parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.eth);
        meta.m = low(hdr.eth.type);
        bump(meta.m);
        transition accept;
    }
}
control C(inout headers_t hdr, inout meta_t meta,
          in pna_main_input_metadata_t istd, inout pna_main_output_metadata_t ostd) {
    action a() { meta.m = low(hdr.eth.type); bump(meta.m); }
    table t { key = { hdr.eth.dst : exact; } actions = { a; NoAction; } }
    apply {
        t.apply();
        if (both(hdr.eth.type) == 3) {
            bump(meta.m);
        }
    }
}
control D(packet_out pkt, inout headers_t hdr, in meta_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.eth); }
}
PNA_NIC(P(), C(), D()) main;
