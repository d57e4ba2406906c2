// REQUIRES: p4-parser
// Side effects move into assignments to temporaries, in evaluation order;
// arguments go through temporaries where copy-in and copy-out could be seen.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-toy --excludeFrontendPasses RemoveAllUnusedDeclarations,WarnAboutUnusedDeclarations,UniqueNames --top4 SideEffectOrdering --dump %t %s 2>%t/err
// RUN: cat %t/side-effects-*FrontEnd_*_SideEffectOrdering.p4 | FileCheck %s
// RUN: FileCheck --check-prefix=WARN %s --input-file %t/err
// An initializer left in a block has its side effects computed before the
// declaration, not before the statement after it.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-toy --excludeFrontendPasses RemoveAllUnusedDeclarations,WarnAboutUnusedDeclarations,UniqueNames,MoveInitializers,MoveDeclarations --top4 SideEffectOrdering --dump %t %S/Inputs/initializer-order.p4
// RUN: cat %t/initializer-order-*FrontEnd_*_SideEffectOrdering.p4 | FileCheck --check-prefix=INIT %s
// INIT:      apply {
// INIT-NEXT:   tmp = t.apply().hit;
// INIT-NEXT:   bool h = !tmp;
// INIT-NEXT:   b = h;
#include <core.p4>

header H { bit<8> x; bit<8> y; }
extern bit<8> f(in bit<8> v);
extern bit<8> g(in bit<8> v);
extern void two(inout bit<8> a, inout bit<8> b);
extern void part(out bit<8> a, in H h);
extern void set(out bit<4> v);
extern bit<8> pure(in bit<8> v);

control C(inout H h, inout bit<8> x, inout bit<8> y, inout bool c, inout bit<16> w) {
    bit<8>[4] a;
    action nop() { }
    // CHECK-LABEL: control C(
    // CHECK:      bit<8> key_0;
    // CHECK-NEXT: bit<8> key_1;
    // CHECK-NEXT: table t {
    // CHECK-NEXT:   key = {
    // CHECK-NEXT:     key_0: exact @name("fx");
    // CHECK-NEXT:     key_1: exact @name("h.x");
    table t {
        key = { f(x) : exact @name("fx"); h.x : exact; }
        actions = { nop; }
    }
    apply {
        // CHECK:      bit<8> tmp;
        // CHECK-NEXT: bit<8> tmp_0;
        // CHECK:      H tmp_12;
        // CHECK-NEXT: bit<4> tmp_13;
        // CHECK-NEXT: apply {
        // CHECK-NEXT: {
        // CHECK-NEXT:   tmp_0 = f(y);
        // CHECK-NEXT:   tmp = tmp_0;
        // CHECK-NEXT:   tmp_1 = g(x);
        // CHECK-NEXT:   tmp_2 = tmp + tmp_1;
        // CHECK-NEXT:   x = tmp_2;
        // CHECK-NEXT: }
        x = f(y) + g(x);
        // CHECK-NEXT: {
        // CHECK-NEXT:   tmp_3 = f(x);
        // CHECK-NEXT:   x = -tmp_3;
        // CHECK-NEXT: }
        x = -f(x);
        // f is not evaluated when c is false.
        // CHECK-NEXT: {
        // CHECK-NEXT:   if (!c) {
        // CHECK-NEXT:     tmp_4 = false;
        // CHECK-NEXT:   } else {
        // CHECK-NEXT:     tmp_5 = f(x);
        // CHECK-NEXT:     tmp_6 = tmp_5 == 8w1;
        // CHECK-NEXT:     tmp_4 = tmp_6;
        // CHECK-NEXT:   }
        // CHECK-NEXT:   c = tmp_4;
        // CHECK-NEXT: }
        c = c && f(x) == 1;
        // A conditional expression always becomes an if statement.
        // CHECK-NEXT: {
        // CHECK-NEXT:   if (c) {
        // CHECK-NEXT:     tmp_7 = x;
        // CHECK-NEXT:   } else {
        // CHECK-NEXT:     tmp_7 = y;
        // CHECK-NEXT:   }
        // CHECK-NEXT:   y = tmp_7;
        // CHECK-NEXT: }
        y = c ? x : y;
        // CHECK-NEXT: {
        // CHECK-NEXT:   tmp_8 = f(x);
        // CHECK-NEXT:   tmp_9 = tmp_8;
        // CHECK-NEXT:   a[tmp_9] = 8w1;
        // CHECK-NEXT: }
        a[f(x)] = 1;
        // Both arguments alias what the call writes.
        // CHECK-NEXT: {
        // CHECK-NEXT:   tmp_10 = x;
        // CHECK-NEXT:   tmp_11 = x;
        // CHECK-NEXT:   two(tmp_10, tmp_11);
        // CHECK-NEXT:   x = tmp_10;
        // CHECK-NEXT:   x = tmp_11;
        // CHECK-NEXT: }
        two(x, x);
        // h.x is written, h only read: h is copied in first.
        // CHECK-NEXT: {
        // CHECK-NEXT:   tmp_12 = h;
        // CHECK-NEXT:   part(h.x, tmp_12);
        // CHECK-NEXT: }
        part(h.x, h);
        // An out slice is written back after the call.
        // CHECK-NEXT: {
        // CHECK-NEXT:   set(tmp_13);
        // CHECK-NEXT:   w[3:0] = tmp_13;
        // CHECK-NEXT: }
        set(w[3:0]);
        // The key is computed before every application of the table, into
        // variables declared right before it ("key" itself is a keyword).
        // CHECK-NEXT: {
        // CHECK-NEXT:   key_0 = f(x);
        // CHECK-NEXT:   key_1 = h.x;
        // CHECK-NEXT:   t.apply();
        // CHECK-NEXT: }
        t.apply();
        // CHECK-NEXT: {
        // CHECK-NEXT:   key_0 = f(x);
        // CHECK-NEXT:   key_1 = h.x;
        // CHECK-NEXT:   if (t.apply().hit) {
        if (t.apply().hit) { x = 1; }
    }
}

// An index read in an argument is fixed before the call also deep inside
// nested statements; one outside any argument stays in place.
control D(inout H h, inout bit<8> x, inout bool c) {
    bit<8>[4] a;
    // CHECK-LABEL: control D(
    // CHECK:             [[T:tmp_[0-9]+]] = x;
    // CHECK-NEXT:        two(a{{\[}}[[T]]], h.y);
    // CHECK-NEXT:      } else {
    // CHECK-NEXT:        a[x] = 8w2;
    apply {
        if (c) {
            h.x = 1;
        } else if (h.y == 2) {
            h.x = 2;
        } else {
            if (h.x == 3) {
                two(a[x], h.y);
            } else {
                a[x] = 2;
            }
        }
    }
}
// A call free of side effects may read what a call in a later argument
// changes: it is computed first. Beside no side effect, and for a validity
// test, and for a function of the program that calls nothing, it stays in
// the call.
@noSideEffects extern bit<8> level();
@noSideEffects bit<8> masked(in bit<8> v) { return v & 8w3; }
@noSideEffects bit<8> scaled(in bit<8> v) { return v + level(); }
extern Store {
    Store();
    @noSideEffects bit<8> peek();
    bit<8> next();
    void put(in bit<8> a, in bit<8> b);
}
extern void both(in bit<8> a, in bit<8> b);
control E(inout H h, inout bit<8> x, inout bool c) {
    Store() s;
    action set(in bit<8> a, in bit<8> b) { h.x = a; h.y = b; }
    // CHECK-LABEL: control E(
    // CHECK:      apply {
    // CHECK-NEXT: {
    // CHECK-NEXT:   [[A:tmp_[0-9]+]] = s.peek();
    // CHECK-NEXT:   [[B:tmp_[0-9]+]] = s.next();
    // CHECK-NEXT:   s.put([[A]], [[B]]);
    // CHECK-NEXT: }
    // CHECK-NEXT: {
    // CHECK-NEXT:   [[C:tmp_[0-9]+]] = s.peek();
    // CHECK-NEXT:   [[D:tmp_[0-9]+]] = s.next();
    // CHECK-NEXT:   both([[C]], [[D]]);
    // CHECK-NEXT: }
    // CHECK-NEXT: {
    // CHECK-NEXT:   [[F:tmp_[0-9]+]] = s.peek();
    // CHECK-NEXT:   [[G:tmp_[0-9]+]] = s.next();
    // CHECK-NEXT:   set([[F]], [[G]]);
    // CHECK-NEXT: }
    // CHECK-NEXT: both(s.peek(), x);
    // CHECK-NEXT: {
    // CHECK-NEXT:   [[K:tmp_[0-9]+]] = s.next();
    // CHECK-NEXT:   both((bit<8>)(bit<1>)h.isValid(), [[K]]);
    // CHECK-NEXT: }
    // CHECK-NEXT: {
    // CHECK-NEXT:   [[M:tmp_[0-9]+]] = s.next();
    // CHECK-NEXT:   both(masked(x), [[M]]);
    // CHECK-NEXT: }
    // CHECK-NEXT: {
    // CHECK-NEXT:   [[N:tmp_[0-9]+]] = scaled(x);
    // CHECK-NEXT:   [[P:tmp_[0-9]+]] = s.next();
    // CHECK-NEXT:   both([[N]], [[P]]);
    // CHECK-NEXT: }
    apply {
        s.put(s.peek(), s.next());
        both(s.peek(), s.next());
        set(s.peek(), s.next());
        both(s.peek(), x);
        both((bit<8>)(bit<1>)h.isValid(), s.next());
        both(masked(x), s.next());
        both(scaled(x), s.next());
    }
}
// WARN: warning: x: 'out' argument has fields in common with x

package Main();
Main() main;
