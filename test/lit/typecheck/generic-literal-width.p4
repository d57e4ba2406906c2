// REQUIRES: p4include, pna-backend
// A generic function or extern whose type variable is given only by an
// untyped literal gets no width from it: the literal is reported, and so is
// a call whose result keeps that width-less type. A width from the argument,
// a type argument or the destination of the result binds the variable.
// RUN: %not %qzm-pna -DCASE=1 %s 2>&1 | FileCheck %s --check-prefix=COMPARED --implicit-check-not=error:
// RUN: %not %qzm-pna -DCASE=2 %s 2>&1 | FileCheck %s --check-prefix=FIELD --implicit-check-not=error:
// RUN: %not %qzm-pna -DCASE=3 %s 2>&1 | FileCheck %s --check-prefix=UNUSED --implicit-check-not=error:
// RUN: %not %qzm-pna -DCASE=4 %s 2>&1 | FileCheck %s --check-prefix=EXTERN --implicit-check-not=error:
// RUN: %not %qzm-pna -DCASE=6 %s 2>&1 | FileCheck %s --check-prefix=NESTED --implicit-check-not=error:
// RUN: %qzm-pna -DCASE=5 %s 2>&1 | FileCheck %s --allow-empty --check-prefix=WIDTH
// WIDTH-NOT: {{.}}
#include <core.p4>
#include <pna.p4>
T id<T>(in T x) { return x; }
#if CASE == 6
T pick<T>(in bool c, in T a, in T b) { return c ? a : b; }
#endif
extern void f<T>(in T x);
struct H { }
struct M { bit<8> m; bit<8> n; }
parser P(packet_in pkt, out H hdr, inout M meta, in pna_main_parser_input_metadata_t istd) {
    state start { transition accept; }
}
control C(inout H hdr, inout M meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    apply {
#if CASE == 1
        if (id(5) == 5) { meta.m = 1; }
// COMPARED: generic-literal-width.p4([[# @LINE-1]]): [--Werror=type-error] error: 5: could not infer a width
// COMPARED: generic-literal-width.p4([[# @LINE-2]]): [--Werror=type-error] error: id(5): could not infer a width
#elif CASE == 2
        if (id(7) == meta.m) { meta.m = 1; }
// FIELD: generic-literal-width.p4([[# @LINE-1]]): [--Werror=type-error] error: 7: could not infer a width
// FIELD: generic-literal-width.p4([[# @LINE-2]]): [--Werror=type-error] error: id(7): could not infer a width
#elif CASE == 3
        id(9);
// UNUSED: generic-literal-width.p4([[# @LINE-1]]): [--Werror=type-error] error: 9: could not infer a width
// UNUSED: generic-literal-width.p4([[# @LINE-2]]): [--Werror=type-error] error: id(9): could not infer a width
#elif CASE == 4
        f(3);
// EXTERN: generic-literal-width.p4([[# @LINE-1]]): [--Werror=type-error] error: 3: could not infer a width
#elif CASE == 6
        // A literal that a comparison gives its width is not reported.
        meta.m = pick(true, pick(meta.n == 7, 1, 3), 8w4);
// NESTED-DAG: generic-literal-width.p4([[# @LINE-1]]): [--Werror=type-error] error: 1: could not infer a width
// NESTED-DAG: generic-literal-width.p4([[# @LINE-2]]): [--Werror=type-error] error: 3: could not infer a width
// NESTED-DAG: generic-literal-width.p4([[# @LINE-3]]): [--Werror=type-error] error: pick(meta.n == (bit<8>)7, 1, 3): could not infer a width
#else
        if (id(8w5) == 5) { meta.m = id<bit<8>>(7); }
        meta.m = meta.m + id(meta.m);
        bit<8> v = id(3);
        meta.n = v;
        meta.m = id(4);
#endif
    }
}
control D(packet_out pkt, inout H hdr, in M meta, in pna_main_output_metadata_t ostd) {
    apply { }
}
PNA_NIC(P(), C(), D()) main;
