// REQUIRES: p4include, pna-backend
// A generic function or extern whose type variable is given only by untyped
// literals takes its width from where the result goes (an assignment, an
// initializer, a return): every literal gets that width, however many share
// the variable. Unused, the result gives no width and each literal is
// reported. The back end knows no such extern; it reports the calls it meets.
// RUN: rm -rf %t && mkdir -p %t/fn %t/ext
// RUN: %qzm-pna --top4 BindTypeVariables --dump %t/fn %s -o %t/fn/out.json 2>&1 | FileCheck %s --allow-empty --check-prefix=CLEAN
// RUN: cat %t/fn/*FrontEnd_*_BindTypeVariables.p4 | FileCheck %s --check-prefix=FN
// RUN: %not %qzm-pna -DEXTERN --top4 BindTypeVariables --dump %t/ext %s -o %t/ext/out.json 2>&1 | FileCheck %s --check-prefix=BACKEND --implicit-check-not=type-error --implicit-check-not=Bug
// RUN: cat %t/ext/*FrontEnd_*_BindTypeVariables.p4 | FileCheck %s --check-prefix=EXT
// RUN: %not %qzm-pna -DUNUSED %s 2>&1 | FileCheck %s --check-prefix=UNUSED --implicit-check-not=error: --implicit-check-not=Bug
// CLEAN-NOT: {{.}}
#include <core.p4>
#include <pna.p4>
T two<T>(in T a, in T b) { return a; }
T three<T>(in T a, in T b, in T c) { return c; }
T one<T>(in T a) { return a; }
// FN: return (bit<16>)(two<bit<16>>(16w11, 16w12));
bit<16> r() { return two(11, 12); }
extern T pick2<T>(in T a, in T b);
extern T pick1<T>(in T a);
struct H { }
struct M { bit<16> x; bit<8> y; }
parser P(packet_in pkt, out H hdr, inout M meta, in pna_main_parser_input_metadata_t istd) {
    state start { transition accept; }
}
control C(inout H hdr, inout M meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    apply {
#if defined(EXTERN)
// EXT: meta.x = (bit<16>)(pick2<bit<16>>(16w1, 16w2));
// EXT-NEXT: meta.y = pick2<bit<8>>((bit<8>)3, meta.y);
// EXT-NEXT: meta.x = (bit<16>)(pick1<bit<16>>(16w4));
// BACKEND: error: pick2(3, meta.y): not supported
// BACKEND: error: pick1(4): not supported
        meta.x = pick2(1, 2);
        meta.y = pick2(3, meta.y);
        meta.x = pick1(4);
#elif defined(UNUSED)
        two(5, 6);
// UNUSED: generic-literals-bound-by-result.p4([[# @LINE-1]]): [--Werror=type-error] error: 5: could not infer a width
// UNUSED: generic-literals-bound-by-result.p4([[# @LINE-2]]): [--Werror=type-error] error: 6: could not infer a width
// UNUSED: generic-literals-bound-by-result.p4([[# @LINE-3]]): [--Werror=type-error] error: two(5, 6): could not infer a width
        pick2(7, 8);
// UNUSED: generic-literals-bound-by-result.p4([[# @LINE-1]]): [--Werror=type-error] error: 7: could not infer a width
// UNUSED: generic-literals-bound-by-result.p4([[# @LINE-2]]): [--Werror=type-error] error: 8: could not infer a width
// UNUSED: generic-literals-bound-by-result.p4([[# @LINE-3]]): [--Werror=type-error] error: pick2(7, 8): could not infer a width
#else
// FN: meta.x = (bit<16>)(two<bit<16>>(16w1, 16w2));
// FN-NEXT: meta.y = (bit<8>)(three<bit<8>>(8w3, 8w4, 8w5));
// FN-NEXT: bit<8> v = (bit<8>)(two<bit<8>>(two<bit<8>>(8w6, 8w7), 8w8));
// FN-NEXT: meta.y = v;
// FN-NEXT: meta.x = (bit<16>)(one<bit<16>>(16w9));
// FN-NEXT: meta.y = two<bit<8>>((bit<8>)10, meta.y);
// FN-NEXT: meta.x = r();
        meta.x = two(1, 2);
        meta.y = three(3, 4, 5);
        bit<8> v = two(two(6, 7), 8);
        meta.y = v;
        meta.x = one(9);
        meta.y = two(10, meta.y);
        meta.x = r();
#endif
    }
}
control D(packet_out pkt, inout H hdr, in M meta, in pna_main_output_metadata_t ostd) {
    apply { }
}
PNA_NIC(P(), C(), D()) main;
