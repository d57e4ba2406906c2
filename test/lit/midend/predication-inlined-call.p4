// REQUIRES: p4include, pna-backend
// A function called under a condition in an action is refused once, at the
// call: not again for each copy and statement the inliner made of it, which
// would name its temporaries (retval, inlinedRetval), one with no position.
// RUN: %not %qzm-pna -DRESULT %s 2>&1 | FileCheck --check-prefix=RESULT --implicit-check-not=error: %s
// RESULT: predication-inlined-call.p4([[# @LINE + 27]]): [--Werror=target-error] error: get(hdr.h): Conditional execution in actions unsupported on this target
// RUN: %not %qzm-pna %s 2>&1 | FileCheck --check-prefix=BODY --implicit-check-not=error: %s
// BODY: predication-inlined-call.p4([[# @LINE + 29]]): [--Werror=target-error] error: set(hdr.h): Conditional execution in actions unsupported on this target
// Two calls are two refusals.
// RUN: %not %qzm-pna -DTWICE %s 2>&1 | FileCheck --check-prefix=TWICE --implicit-check-not=error: %s
// TWICE: predication-inlined-call.p4([[# @LINE + 26]]): [--Werror=target-error] error: set(hdr.h)
// TWICE: predication-inlined-call.p4([[# @LINE + 28]]): [--Werror=target-error] error: set(hdr.g)
// A function that gives its header copy a list: once, at the assignment
// (made valid there, then copied back at the call).
// RUN: %not %qzm-pna -DLIST %s 2>&1 | FileCheck --check-prefix=LIST --implicit-check-not=error: %s
// LIST: predication-inlined-call.p4([[# @LINE + 10]]): [--Werror=target-error] error: x = {1, 2}: Conditional execution in actions unsupported on this target
#include <core.p4>
#include <pna.p4>

header h_t { bit<8> a; bit<8> b; }
struct H { h_t h; h_t g; }
struct M { bit<8> m; }

h_t get(in h_t x) { h_t y = x; y.a = 1; return y; }
bit<8> set(inout h_t x) { x.setValid(); x.b = 2; return x.a; }
void fill(inout h_t x) { x = {1, 2}; }

control C(inout H hdr, inout M meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    action act() {
        if (hdr.h.b == 1) {
#if defined(RESULT)
            hdr.h = get(hdr.h);
#elif defined(LIST)
            fill(hdr.h);
#else
            meta.m = set(hdr.h);
#endif
#ifdef TWICE
            meta.m = set(hdr.g);
#endif
        }
    }
    table t { key = { hdr.h.a : exact; } actions = { act; } }
    apply { t.apply(); }
}

parser P(packet_in pkt, out H hdr, inout M meta, in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}

control D(packet_out pkt, inout H hdr, in M meta, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}

PNA_NIC(P(), C(), D()) main;
