// REQUIRES: p4include, pna-backend
// Arguments bound in the actions list and given again by the default action
// or an entry: invalid headers, invalid header unions, header-stack values
// and constants compare as values, so each pair below is one call; so do
// casts to `bool`, casts to one width written as a number or as a constant
// expression, and struct values that leave fields to `...`.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -DCASE=1 -o %t/1.json %s 2>&1 | FileCheck --allow-empty %s
// RUN: %qzm-pna -DCASE=2 -o %t/2.json %s 2>&1 | FileCheck --allow-empty %s
// RUN: %qzm-pna -DCASE=3 -o %t/3.json %s 2>&1 | FileCheck --allow-empty %s
// RUN: %qzm-pna -DCASE=4 -o %t/4.json %s 2>&1 | FileCheck --allow-empty %s
// RUN: %qzm-pna -DCASE=5 -o %t/5.json %s 2>&1 | FileCheck --allow-empty %s
// RUN: %qzm-pna -DCASE=8 -o %t/8.json %s 2>&1 | FileCheck --allow-empty %s
// RUN: %veska-json-check %t/8.json
// RUN: %qzm-pna -DCASE=9 -o %t/9.json %s 2>&1 | FileCheck --allow-empty %s
// RUN: %veska-json-check %t/9.json
// RUN: %qzm-pna -DCASE=12 -o %t/12.json %s 2>&1 | FileCheck --allow-empty %s
// RUN: %veska-json-check %t/12.json
// Different values are still refused, at the argument.
// RUN: %not %qzm-pna -DCASE=6 -o %t/6.json %s 2>&1 | FileCheck --check-prefix=C6 %s
// RUN: %not %qzm-pna -DCASE=7 -o %t/7.json %s 2>&1 | FileCheck --check-prefix=C7 %s
// RUN: %not %qzm-pna -DCASE=10 -o %t/10.json %s 2>&1 | FileCheck --check-prefix=C10 %s
// RUN: %not %qzm-pna -DCASE=11 -o %t/11.json %s 2>&1 | FileCheck --check-prefix=C11 %s
// CHECK-NOT: {{error:|Compiler Bug}}
// C6-NOT: Compiler Bug
// C6: action-list-argument-values.p4([[# @LINE+39]]): {{.*}}error: {{.*}}argument does not match declaration in actions list
// C7-NOT: Compiler Bug
// C7: action-list-argument-values.p4([[# @LINE+39]]): {{.*}}error: 8w2: argument does not match declaration in actions list
// C10-NOT: Compiler Bug
// C10: action-list-argument-values.p4([[# @LINE+46]]): {{.*}}error: (bool)hdr.hh.f[1:1]: argument does not match declaration in actions list
// C11-NOT: Compiler Bug
// C11: action-list-argument-values.p4([[# @LINE+47]]): {{.*}}error: {{.*}}argument does not match declaration in actions list
#include <core.p4>
#include <pna.p4>
header h_t { bit<8> f; }
header_union U { h_t h; }
struct H { h_t hh; }
struct M { bit<8> m; }
struct S { bit<8> x; bit<8> y; }
parser P(packet_in pkt, out H hdr, inout M meta, in pna_main_parser_input_metadata_t istd) {
    state start { transition accept; }
}
control C(inout H hdr, inout M meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    action a(in h_t h, bit<8> v) { meta.m = v; }
    action b(in U u, bit<8> v) { meta.m = v; }
    action c(in h_t[2] s, bit<8> v) { meta.m = v; }
    action d(in bit<8> x, bit<8> v) { meta.m = x + v; }
    action e(in bool x, bit<8> v) { meta.m = x ? v : 0; }
    action s(in S x, bit<8> v) { meta.m = x.y + v; }
#if CASE == 1
    table t { key = { meta.m : exact; } actions = { a((h_t){#}); } default_action = a((h_t){#}, 3); }
#elif CASE == 2
    table t { key = { meta.m : exact; } actions = { b((U){#}); } default_action = b((U){#}, 3); }
#elif CASE == 3
    table t { key = { meta.m : exact; } actions = { c((h_t[2]){hdr.hh, hdr.hh}); }
              default_action = c((h_t[2]){hdr.hh, hdr.hh}, 3); }
#elif CASE == 4
    table t { key = { meta.m : exact; } actions = { a((h_t){#}); }
              const entries = { 1 : a((h_t){#}, 3); } }
#elif CASE == 5
    table t { key = { meta.m : exact; } actions = { d(1); } default_action = d(8w1, 3); }
#elif CASE == 6
    table t { key = { meta.m : exact; } actions = { c((h_t[2]){hdr.hh, hdr.hh}); }
              default_action = c((h_t[2]){hdr.hh, (h_t){#}}, 3); }
#elif CASE == 7
    table t { key = { meta.m : exact; } actions = { d(1); } default_action = d(8w2, 3); }
#elif CASE == 8
    table t { key = { meta.m : exact; } actions = { e((bool)hdr.hh.f[0:0]); }
              default_action = e((bool)hdr.hh.f[0:0], 3); }
#elif CASE == 9
    table t { key = { meta.m : exact; } actions = { s((S){x = hdr.hh.f, ...}); }
              default_action = s((S){x = hdr.hh.f, ...}, 3); }
#elif CASE == 10
    table t { key = { meta.m : exact; } actions = { e((bool)hdr.hh.f[0:0]); }
              default_action = e((bool)hdr.hh.f[1:1], 3); }
#elif CASE == 11
    table t { key = { meta.m : exact; } actions = { s((S){x = hdr.hh.f, ...}); }
              default_action = s((S){x = hdr.hh.f, y = 0}, 3); }
#elif CASE == 12
    const bit<8> W = 8;
    table t { key = { meta.m : exact; } actions = { d((bit<(W)>)hdr.hh.f); }
              default_action = d((bit<8>)hdr.hh.f, 3); }
#endif
    apply { t.apply(); }
}
control D(packet_out pkt, inout H hdr, in M meta, in pna_main_output_metadata_t ostd) {
    apply { }
}
PNA_NIC(P(), C(), D()) main;
