// REQUIRES: p4include
// An assignment under a condition in an action that the target cannot
// select is refused once, quoting the statement as written: a header given
// a list becomes its setValid() and a copy per field, which were quoted as
// "hdr.h2" and "hdr.h2 = 1", each at a place of its own. In a sub-control,
// whose header parameter becomes the caller's argument, it is still quoted
// and placed at the statement, once; a conditional choosing between headers
// is quoted as written, not as the temporary it becomes.
// RUN: %not %qzm-pna %s 2>&1 | FileCheck --implicit-check-not=error: %s
// CHECK: predication-written-statement.p4(27): [--Werror=target-error] error: x = { 7, 8 }: Conditional execution in actions unsupported on this target
// CHECK: predication-written-statement.p4(35): [--Werror=target-error] error: hdr.h2 = { 1, 2 }: Conditional execution in actions unsupported on this target
// CHECK: predication-written-statement.p4(38): [--Werror=target-error] error: hdr.h2 = { hdr.h.b, hdr.h.a }: Conditional execution in actions unsupported on this target
// CHECK: predication-written-statement.p4(43): [--Werror=target-error] error: hdr.h2 = hdr.h: Conditional execution in actions unsupported on this target
// CHECK: predication-written-statement.p4(45): [--Werror=target-error] error: hdr.h.a == 5 ? hdr.h : hdr.h2: Conditional execution in actions unsupported on this target
#include <core.p4>
#include <pna.p4>

header h_t { bit<8> a; bit<8> b; }
struct H { h_t h; h_t h2; }
struct M { }

parser P(packet_in pkt, out H hdr, inout M m, in pna_main_parser_input_metadata_t i) {
    state start { pkt.extract(hdr.h); pkt.extract(hdr.h2); transition accept; }
}

control Sub(inout h_t x, in bit<8> c) {
    action sub() { if (c == 4) { x = { 7, 8 }; } }
    table st { key = { c : exact; } actions = { sub; } }
    apply { st.apply(); }
}

control C(inout H hdr, inout M m, in pna_main_input_metadata_t i, inout pna_main_output_metadata_t o) {
    Sub() s;
    action listed() {
        if (hdr.h.a == 1) { hdr.h2 = { 1, 2 }; }
        // Over two lines, with a comment ending the first.
        if (hdr.h.a == 2) {
            hdr.h2 = { hdr.h.b,  // swapped
                       hdr.h.a };
        }
    }
    action copied() {
        if (hdr.h.a == 3) { hdr.h2 = hdr.h; }
    }
    action chosen() { hdr.h2 = hdr.h.a == 5 ? hdr.h : hdr.h2; }
    table t { key = { hdr.h.b : exact; } actions = { listed; copied; chosen; } }
    apply { t.apply(); s.apply(hdr.h2, hdr.h.a); }
}

control D(packet_out pkt, inout H hdr, in M m, in pna_main_output_metadata_t o) {
    apply { pkt.emit(hdr.h); }
}

PNA_NIC(P(), C(), D()) main;
