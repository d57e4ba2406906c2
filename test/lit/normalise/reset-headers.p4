// REQUIRES: p4include
// A header variable declared without initializer starts invalid: every header
// it holds (fields of structs, members of unions, stack elements) gets a
// setInvalid() call right after the declaration, at the start of the control's
// body for a control local, or at the start of the start state for a parser
// local. Initialized variables and variables without headers get none.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-toy --excludeFrontendPasses RemoveAllUnusedDeclarations,WarnAboutUnusedDeclarations,RemoveRedundantParsers,UniqueNames --top4 DoResetHeaders --dump %t %s
// RUN: FileCheck %s --input-file %t/reset-headers-0001-ResetHeaders_1_DoResetHeaders.p4
#include <core.p4>
header h_t { bit<8> f; }
header g_t { bit<8> g; }
header_union u_t { h_t h; g_t g; }
struct s_t { h_t a; u_t u; h_t[3] st; bit<8> x; }
struct plain_t { bit<8> x; }
extern void use<T>(in T x);
parser P(packet_in pkt) {
    h_t ph;
    state start {
        pkt.extract(ph);
        transition accept;
    }
}
control C(inout h_t io) {
    h_t first;
    u_t[2] second;
    action a() {
        s_t s;
        use(s);
        plain_t p;
        bit<8> b;
        h_t copy = io;
        use(p); use(b); use(copy);
    }
    table t { actions = { a; } }
    apply {
        t.apply();
        use(first); use(second);
    }
}
parser Pr(packet_in pkt);
control Ct(inout h_t io);
package Pk(Pr p, Ct c);
Pk(P(), C()) main;
// CHECK-LABEL: parser P(
// CHECK:         state start {
// CHECK-NEXT:      ph.setInvalid();
// CHECK-NEXT:      pkt.extract<h_t>(ph);
// CHECK-LABEL: control C(
// CHECK:         action a() {
// CHECK-NEXT:      s_t s;
// CHECK-NEXT:      s.a.setInvalid();
// CHECK-NEXT:      s.u.h.setInvalid();
// CHECK-NEXT:      s.u.g.setInvalid();
// CHECK-NEXT:      s.st[0].setInvalid();
// CHECK-NEXT:      s.st[1].setInvalid();
// CHECK-NEXT:      s.st[2].setInvalid();
// CHECK-NEXT:      use<s_t>(s);
// CHECK-NEXT:      plain_t p;
// CHECK-NEXT:      bit<8> b;
// CHECK-NEXT:      h_t copy = io;
// CHECK-NEXT:      use
// CHECK:         apply {
// CHECK-NEXT:      first.setInvalid();
// CHECK-NEXT:      second[0].h.setInvalid();
// CHECK-NEXT:      second[0].g.setInvalid();
// CHECK-NEXT:      second[1].h.setInvalid();
// CHECK-NEXT:      second[1].g.setInvalid();
// CHECK-NEXT:      t.apply();
