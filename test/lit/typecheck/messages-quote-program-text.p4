// REQUIRES: p4include, pna-backend
// Messages of the type checker quote what the program wrote, at the
// construct at fault: not the class of an argument ('?:'), the call the
// compiler makes of an action named in a list ('a()'), the value of a
// constructor parameter ('32w7'), constants without their widths
// ('x + 1' for 'x + 16w1', '128 &&& 128' for '16w0x80 &&& 8w0x80'), a
// class name ('Vector<Type>'), or an empty text (a read-only argument).
// RUN: %not %qzm-pna -DCASE=1 -o %t.json %s 2>&1 | FileCheck --check-prefix=BOUND --implicit-check-not=error: %s
// RUN: %not %qzm-pna -DCASE=2 -o %t.json %s 2>&1 | FileCheck --check-prefix=UNBOUND --implicit-check-not=error: %s
// RUN: %not %qzm-pna -DCASE=3 -o %t.json %s 2>&1 | FileCheck --check-prefix=INDEX --implicit-check-not=error: %s
// RUN: %not %qzm-pna -DCASE=4 -o %t.json %s 2>&1 | FileCheck --check-prefix=CAST --implicit-check-not=error: %s
// RUN: %not %qzm-pna -DCASE=5 -o %t.json %s 2>&1 | FileCheck --check-prefix=WIDTHS --implicit-check-not=error: %s
// RUN: %not %qzm-pna -DCASE=6 -o %t.json %s 2>&1 | FileCheck --check-prefix=SIGNS --implicit-check-not=error: %s
// RUN: %not %qzm-pna -DCASE=7 -o %t.json %s 2>&1 | FileCheck --check-prefix=TYPEARGS --implicit-check-not=error: %s
// RUN: %not %qzm-pna -DCASE=8 -o %t.json %s 2>&1 | FileCheck --check-prefix=READONLY %s
// RUN: %not %qzm-pna -DCASE=9 -o %t.json %s 2>&1 | FileCheck --check-prefix=MASK --implicit-check-not=error: %s
#include <pna.p4>
header h_t { bit<8> a; }
struct headers_t { h_t h; h_t[4] s; }
struct meta_t { bit<8> v; bool b; int<8> i; }
parser P(packet_in pkt, out headers_t hdr, inout meta_t meta, in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}
control Sub(inout headers_t hdr)(bit<32> n) {
    apply {
        hdr.s[n].a = 1;
// INDEX:       messages-quote-program-text.p4([[# @LINE-1]]): [--Werror=type-error] error: Array index n larger or equal to array size 4
// INDEX-NEXT:  {{^}}        hdr.s[n].a = 1;
// INDEX-NEXT:  {{^              \^$}}
    }
}
control Inc(inout bit<8> y) { apply { y = y + 1; } }
control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd, inout pna_main_output_metadata_t ostd) {
    action set(bit<8> v) { meta.v = v; }
    action take(in bit<8> w) { meta.v = w; }
#if CASE == 1
    table t { key = { meta.v : exact; } actions = { set(meta.b ? 8w1 : 8w2); } }
// BOUND:       messages-quote-program-text.p4([[# @LINE-1]]): [--Werror=type-error] error: meta.b ? 8w1 : 8w2: parameter v cannot be bound: it is set by the control plane
// BOUND-NEXT:  {{^}}    table t { key = { meta.v : exact; } actions = { set(meta.b ? 8w1 : 8w2); } }
// BOUND-NEXT:  {{^                                                        \^+$}}
#elif CASE == 2
    table t { key = { meta.v : exact; } actions = { take; } }
// UNBOUND:     messages-quote-program-text.p4([[# @LINE-1]]): [--Werror=type-error] error: take: Parameter w must be bound
// UNBOUND-NEXT: {{^}}    table t { key = { meta.v : exact; } actions = { take; } }
// UNBOUND-NEXT: {{^                                                    \^\^\^\^$}}
#elif CASE == 9
    table t { key = { meta.v : ternary; } actions = { NoAction; } const entries = { 16w0x80 &&& 8w0x80 : NoAction(); } }
// MASK:        messages-quote-program-text.p4([[# @LINE-1]]): [--Werror=type-error] error: 16w0x80 &&& 8w0x80: Cannot operate on values with different types bit<16> and bit<8>
#else
    table t { key = { meta.v : exact; } actions = { set; } }
#endif
#if CASE == 3
    Sub(7) sub;
#else
    Sub(1) sub;
#endif
    Inc() inc;
    apply {
        t.apply();
        sub.apply(hdr);
#if CASE == 4
        hdr.s[(bit<32>)-1].a = 1;
// CAST:        messages-quote-program-text.p4([[# @LINE-1]]): [--Werror=type-error] error: Index too large: (bit<32>)-1
// CAST-NEXT:   {{^}}        hdr.s[(bit<32>)-1].a = 1;
// CAST-NEXT:   {{^              \^+$}}
#elif CASE == 5
        meta.v = meta.v + 16w1;
// WIDTHS:      messages-quote-program-text.p4([[# @LINE-1]]): [--Werror=type-error] error: meta.v + 16w1: Cannot operate on values with different widths 8 and 16
#elif CASE == 6
        meta.v = meta.v + meta.i;
// SIGNS:       messages-quote-program-text.p4([[# @LINE-1]]): [--Werror=type-error] error: meta.v + meta.i: Cannot operate on values with different signs
#elif CASE == 7
        set<bit<8>>(1);
// TYPEARGS:    messages-quote-program-text.p4([[# @LINE-1]]): [--Werror=type-error] error: set<bit<8>>(1): Cannot supply type parameters for an action invocation
#elif CASE == 8
        inc.apply(8w1);
// READONLY:    messages-quote-program-text.p4([[# @LINE-1]]): [--Werror=type-error] error: 'inc.apply(8w1)'
// READONLY:    messages-quote-program-text.p4([[# @LINE-2]]): 8w1: Read-only value used for out/inout parameter 'y'
#endif
    } }
control D(packet_out pkt, inout headers_t hdr, in meta_t meta, in pna_main_output_metadata_t ostd) { apply { pkt.emit(hdr.h); } }
PNA_NIC(P(), C(), D()) main;
