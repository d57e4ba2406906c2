// REQUIRES: p4include
// Members of constant structs and tuples, a stack's size, an enum member and
// names of constants fold, also where they are copied as they are, index a
// stack in a call or are a call's arguments; members of what holds no
// compile-time value, and a parameter that shadows a constant's name, stay
// as written.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-toy --excludeFrontendPasses RemoveAllUnusedDeclarations,WarnAboutUnusedDeclarations --top4 FrontEnd_.*_ConstantFolding --dump %t %s 2>&1 | FileCheck --check-prefix=WARN %s
// RUN: cat %t/fold-members-and-names-0002-FrontEnd_*_ConstantFolding.p4 | FileCheck %s
// WARN: warning: 'k' shadows 'k'
// CHECK-LABEL: control C(
// CHECK:      o.a = 8w2;
// CHECK-NEXT: o.b = 8w12;
// CHECK-NEXT: o.c = 8w19;
// CHECK-NEXT: o.d = 8w4;
// CHECK-NEXT: o.e = 8w4;
// CHECK-NEXT: o.f = y + 8w11;
// CHECK-NEXT: st[0].f = st[1].f;
// CHECK-NEXT: st[2].setInvalid();
// CHECK-NEXT: o.g = 8w11;
// CHECK-NEXT: o.h = 8w10;
// CHECK-NEXT: o.i = 8w1;
// CHECK-NEXT: st[32w3].setValid();
// CHECK-NEXT: use(8w11, st[1].f);
// CHECK-NEXT: use(8w2, 8w10);
// CHECK-LABEL: control D(
// CHECK:      k = k + 8w1;
#include <core.p4>
struct pair_t { bit<8> lo; bit<8> hi; }
struct nest_t { pair_t p; bit<8> z; }
enum bit<8> E { A = 3, B = 4 }
header h_t { bit<8> f; }
const pair_t P = { 1, 2 };
const nest_t N = { { 5, 6 }, 7 };
const tuple<pair_t, bit<8>> T = { { 8, 9 }, 10 };
const bit<8> k = 11;
const bit<32> I = 3;
extern void use(in bit<8> a, in bit<8> b);
struct out_t { bit<8> a; bit<8> b; bit<8> c; bit<8> d; bit<8> e; bit<8> f;
               bit<8> g; bit<8> h; bit<8> i; }
control C(inout h_t[4] st, inout out_t o, in bit<8> y) {
    apply {
        o.a = P.hi;
        o.b = N.p.lo + N.z;
        o.c = T[0].hi + T[1];
        o.d = (bit<8>)st.size;
        o.e = (bit<8>)E.B;
        o.f = k + y;
        st[0].f = st[1].f;
        st[2].setInvalid();
        o.g = k;
        o.h = T[1];
        o.i = P.lo;
        st[I].setValid();
        use(k, st[1].f);
        use(P.hi, T[1]);
    }
}
control D(inout bit<8> k) {
    apply { k = k + 1; }
}
control Ct(inout h_t[4] st, inout out_t o, in bit<8> y);
control Dt(inout bit<8> k);
package Pk(Ct c, Dt d);
Pk(C(), D()) main;
