// REQUIRES: p4include
// A function goes from the program as soon as its last call is inlined,
// not only when the unused declarations are removed after inlining: `once`
// (called from `twice` alone) and `twice` (called twice) are gone right
// after the inliner, and the program after inlining is what it was. A
// function with a call that stays a call (`low`, in a select) and one whose
// name says it is always kept (`kept`) stay.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-toy --excludeFrontendPasses SideEffectOrdering --top4 'InlineDriver_P4::FunctionsInliner|FrontEnd_.*_InlineFunctions' --dump %t %s
// RUN: FileCheck %s --input-file %t/drop-inlined-functions-0001-P4::PassRepeated_2_InlineDriver_P4::FunctionsInliner.p4
// RUN: FileCheck %s --input-file %t/drop-inlined-functions-0003-FrontEnd_*_InlineFunctions.p4
#include <core.p4>
header H { bit<8> f; }
bit<8> once(in bit<8> a) { return a + 1; }
bit<8> twice(in bit<8> a) { return once(a) + 2; }
bit<8> low(in bit<8> a) { return a & 15; }
@name("__kept") bit<8> kept(in bit<8> a) { return a; }
parser P(packet_in p, out H h) {
    state start {
        p.extract(h);
        transition select(low(h.f)) { 1: accept; default: reject; }
    }
}
control C(inout H h) {
    apply {
        h.f = twice(h.f);
        h.f = low(h.f);
        h.f = twice(h.f);
        h.f = kept(h.f);
    }
}
parser PT(packet_in p, out H h);
control CT(inout H h);
package Pk(PT p, CT c);
Pk(P(), C()) main;

// CHECK-NOT:   once(
// CHECK-NOT:   twice(
// CHECK:       bit<8> low(in bit<8> a) {
// CHECK-NOT:   once(
// CHECK-NOT:   twice(
// CHECK:       @name("__kept") bit<8> kept(in bit<8> a) {
// CHECK:       transition select(low(h.f)) {
// CHECK:       control C(inout H h) {
// CHECK:       @inlinedFrom("twice") {
// CHECK:       @inlinedFrom("low") {
// CHECK:       @inlinedFrom("twice") {
// CHECK:       @inlinedFrom("kept") {
// CHECK-NOT:   once(
// CHECK-NOT:   twice(
