// REQUIRES: p4include
// A function called where no statement of its own holds the call (a select
// or switch expression) is left called; the calls around it are inlined.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-toy --excludeFrontendPasses SideEffectOrdering --top4 FrontEnd_.*_InlineFunctions --dump %t %s
// RUN: FileCheck %s --input-file %t/functions-in-expressions-0001-FrontEnd_*_InlineFunctions.p4
#include <core.p4>
header H { bit<8> f; }
bit<8> low(in bit<8> a) { return a & 15; }
parser P(packet_in p, out H h) {
    state start {
        p.extract(h);
        transition select(low(h.f)) { 1: accept; default: reject; }
    }
}
control C(inout H h) {
    apply {
        switch (low(h.f)) { 1: { h.f = 2; } default: { } }
        h.f = low(h.f);
    }
}
parser PT(packet_in p, out H h);
control CT(inout H h);
package Pk(PT p, CT c);
Pk(P(), C()) main;
// CHECK:       bit<8> low(in bit<8> a
// CHECK:       transition select(low(h.f)) {
// CHECK:       switch (low(h.f)) {
// CHECK:       @inlinedFrom("low") {
// CHECK:           h.f = inlinedRetval;
