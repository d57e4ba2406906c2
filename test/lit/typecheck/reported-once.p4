// REQUIRES: p4include, pna-backend
// A diagnostic is given once for one place, even when a later stage checks
// the same expression again or a declaration holds the refused expression;
// the same fault on another line is reported there too.
// RUN: %qzm-pna -DCASE=1 %s 2>&1 | FileCheck %s --check-prefix=SHIFT --implicit-check-not="shifting value"
// RUN: %not %qzm-pna -DCASE=2 %s 2>&1 | FileCheck %s --check-prefix=STACK --implicit-check-not="stack size"
// RUN: %not %qzm-pna -DCASE=3 %s 2>&1 | FileCheck %s --check-prefix=STRUCT --implicit-check-not="Number of fields"
// Inlined or moved into an action of its own, a shift is not reported again
// (with the argument's name, or with no place), nor where "noWarn" silenced
// it; one whose amount becomes a constant later is reported where it is.
// RUN: %qzm-pna -DCASE=4 -o %t.json %s 2>&1 | FileCheck %s --check-prefix=MOVED --implicit-check-not="shifting value"
#include <core.p4>
#include <pna.p4>
header h_t { bit<8> a; }
struct S { bit<8> a; bit<8> b; }
struct H { }
struct M { bit<8> m; bit<8> n; bit<8> o; }
#if CASE == 4
bit<8> f(in bit<8> x) { return x << 9; }
// MOVED: reported-once.p4([[# @LINE-1]]): [--Wwarn=overflow] warning: x << 9: shifting value with 8 bits by 9
@noWarn("overflow") bit<8> g(in bit<8> x) { return x << 9; }
// Propagated into the copy back of each call, the shift stands at the call.
void fi(inout bit<8> v) { v = v << 9; }
// MOVED: reported-once.p4([[# @LINE-1]]): [--Wwarn=overflow] warning: v << 9: shifting value with 8 bits by 9
#endif
parser P(packet_in pkt, out H hdr, inout M meta, in pna_main_parser_input_metadata_t istd) {
    state start { transition accept; }
}
control C(inout H hdr, inout M meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
#if CASE == 4
    action a(in bit<8> x) { meta.m = x << 9; }
// MOVED: reported-once.p4([[# @LINE-1]]): [--Wwarn=overflow] warning: x << 9: shifting value with 8 bits by 9
#endif
    apply {
#if CASE == 4
        bit<8> k = 11;
        meta.o = meta.o << k;
// MOVED: reported-once.p4([[# @LINE-1]]): [--Wwarn=overflow] warning: meta.o << k: shifting value with 8 bits by 11
        meta.m = f(meta.m);
        meta.n = g(meta.n);
        a(meta.n);
        fi(meta.m);
        fi(meta.n);
        @noWarn("overflow") { meta.n = meta.n << 10; }
#elif CASE == 1
        meta.m = meta.m << 8;
// SHIFT: reported-once.p4([[# @LINE-1]]): [--Wwarn=overflow] warning: meta.m << 8: shifting value with 8 bits by 8
        meta.n = meta.n << 9;
// SHIFT: reported-once.p4([[# @LINE-1]]): [--Wwarn=overflow] warning: meta.n << 9: shifting value with 8 bits by 9
#elif CASE == 2
        h_t[2] s = (h_t[2]){ { 1 }, { 2 }, { 3 } };
// STACK: reported-once.p4([[# @LINE-1]]): [--Werror=type-error] error: '(h_t[2]){ { 1 }, { 2 }, { 3 } }'
// STACK: Number of components 3 in initializer {{.*}} is different than stack size 2
        meta.m = s[0].a;
#else
        S s = (S){ 1, 2, 3 };
// STRUCT: reported-once.p4([[# @LINE-1]]): [--Werror=type-error] error: '(S){ 1, 2, 3 }'
// STRUCT: Number of fields 3 in initializer {{.*}} is different than number of fields 2 in 'struct S'
        meta.m = s.a;
#endif
    }
}
control D(packet_out pkt, inout H hdr, in M meta, in pna_main_output_metadata_t ostd) {
    apply { }
}
PNA_NIC(P(), C(), D()) main;
