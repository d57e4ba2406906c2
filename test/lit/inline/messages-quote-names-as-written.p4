// REQUIRES: p4include, pna-backend
// A message about an expression of a control or function copied into its
// caller quotes the names the program wrote (t << k), not the copy's (t_0/t,
// or t << 9 with the argument put in for k).
// RUN: %qzm-pna -o %t.json %s 2>&1 | FileCheck --implicit-check-not=warning: %s
// RUN: %not %qzm-pna -DZERO -o %t.json %s 2>&1 | FileCheck --check-prefix=ZERO %s
// CHECK: messages-quote-names-as-written.p4([[# @LINE+11]]): [--Wwarn=overflow] warning: t << k: shifting value with 8 bits by 9
// CHECK: messages-quote-names-as-written.p4([[# @LINE+11]]): [--Wwarn=overflow] warning: u << s: shifting value with 8 bits by 9
// ZERO: error: t % k: Modulo by zero
#include <core.p4>
#include <pna.p4>
header h_t { bit<8> a; bit<8> b; }
struct H { h_t h; }
struct M { }
parser P(packet_in pkt, out H h, inout M m, in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(h.h); transition accept; }
}
control Sub(inout bit<8> v)(bit<8> k) { bit<8> t; apply { t = v + 1; if (v == 2) { t = 3; } v = t << k; } }
bit<8> f(in bit<8> x, in bit<8> s) { bit<8> u = x + 1; if (x == 3) { u = u + x; } return u << s; }
#ifdef ZERO
control Rem(inout bit<8> v)(bit<8> k) { bit<8> t; apply { t = v + 1; if (v == 2) { t = 3; } v = t % k; } }
#endif
control C(inout H h, inout M m, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    Sub(9) s;
#ifdef ZERO
    Rem(0) r;
#endif
    apply {
        s.apply(h.h.a);
        h.h.b = f(h.h.b, 9);
#ifdef ZERO
        r.apply(h.h.a);
#endif
    }
}
control D(packet_out pkt, inout H h, in M m, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(h.h); }
}
PNA_NIC(P(), C(), D()) main;
