// REQUIRES: p4include
// A parser applied inside another: the calling state is split at the call;
// the sub-parser's states are copied in, renamed after it, its accept goes
// on with the rest of the calling state, its reject stays reject. Each call
// gets its own copy; with "--parser-inline-opt" a second equivalent call
// that ends its state with the same transition re-uses the first copy.
// RUN: rm -rf %t && mkdir -p %t/a %t/b
// RUN: %qzm-toy --excludeFrontendPasses SideEffectOrdering,P4::PassRepeated,SpecializeAll --top4 FrontEnd_.*_Inline --dump %t/a %s
// RUN: FileCheck %s --input-file %t/a/parsers-0001-FrontEnd_*_Inline.p4
// RUN: %qzm-toy --excludeFrontendPasses SideEffectOrdering,P4::PassRepeated,SpecializeAll --parser-inline-opt --top4 FrontEnd_.*_Inline --dump %t/b %s
// RUN: FileCheck --check-prefix=REUSE %s --input-file %t/b/parsers-0001-FrontEnd_*_Inline.p4
#include <core.p4>
header H { bit<8> f; }
struct S { H a; H b; bit<8> n; }
parser Sub(packet_in p, out H h, inout bit<8> cnt) {
    state start {
        p.extract(h);
        cnt = cnt + 1;
        transition select(h.f) { 0: accept; 1: more; default: reject; }
    }
    state more { transition accept; }
}
parser Top(packet_in p, out S s) {
    Sub() sp;
    state start {
        p.extract(s.b);
        transition select(s.b.f) { 0: left; default: right; }
    }
    state left {
        s.n = 1;
        sp.apply(p, s.a, s.n);
        transition done;
    }
    state right {
        s.n = 2;
        sp.apply(p, s.a, s.n);
        transition done;
    }
    state done {
        s.n = s.n + 1;
        transition accept;
    }
}
control C(inout S s) { apply { } }
parser PT(packet_in p, out S s);
control CT(inout S s);
package Pk(PT p, CT c);
Pk(Top(), C()) main;

// Both calls pass the same arguments: they stand for the parameters, and
// the out header is made invalid before the copy runs.
// CHECK-LABEL: parser Top(packet_in p, out S s) {
// CHECK-NEXT:    state start {
// CHECK:         state left {
// CHECK-NEXT:        s.n = (bit<8>)8w1;
// CHECK-NEXT:        s.a.setInvalid();
// CHECK-NEXT:        transition Sub_start;
// CHECK-NEXT:    }
// CHECK-NEXT:    state Sub_start {
// CHECK-NEXT:        p.extract<H>(s.a);
// CHECK-NEXT:        s.n = s.n + 8w1;
// CHECK-NEXT:        transition select(s.a.f) {
// CHECK-NEXT:            8w0: left_0;
// CHECK-NEXT:            8w1: Sub_more;
// CHECK-NEXT:            default: reject;
// CHECK:         state Sub_more {
// CHECK-NEXT:        transition left_0;
// CHECK-NEXT:    }
// CHECK-NEXT:    state left_0 {
// CHECK-NEXT:        transition done;
// CHECK-NEXT:    }
// CHECK-NEXT:    state right {
// CHECK-NEXT:        s.n = (bit<8>)8w2;
// CHECK-NEXT:        s.a.setInvalid();
// CHECK-NEXT:        transition Sub_start_0;
// CHECK:         state Sub_start_0 {
// CHECK:                 8w0: right_0;
// CHECK-NEXT:            8w1: Sub_more_0;
// CHECK:         state right_0 {
// CHECK-NEXT:        transition done;
// CHECK-NEXT:    }
// CHECK-NEXT:    state done {

// REUSE:      state right {
// REUSE-NEXT:     s.n = (bit<8>)8w2;
// REUSE-NEXT:     s.a.setInvalid();
// REUSE-NEXT:     transition Sub_start;
// REUSE-NEXT: }
// REUSE-NOT:  Sub_start_0
