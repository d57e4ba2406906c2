// REQUIRES: p4-parser
// Calls, constructor calls and instances that leave out parameters with
// default values get them filled in; a completed call names every argument,
// and other calls keep their arguments. The written arguments keep their
// order, which is the order of evaluation and of copy-out: the defaults take
// their places among them when it is the callee's parameter order, and come
// after them otherwise.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-toy --excludeFrontendPasses RemoveAllUnusedDeclarations,WarnAboutUnusedDeclarations --top4 DefaultArguments --dump %t %s
// RUN: cat %t/default-arguments-*DefaultArguments_*_TypeInference.p4 | FileCheck %s
#include <core.p4>

extern E {
    E(bit<8> size = 4);
    void set(in bit<8> v, in bit<8> mask = 255);
}
bit<8> add(in bit<8> a, in bit<8> b = 1) { return a + b; }
void mid(out bit<8> a, in bit<8> b = 1, out bit<8> c) { a = b; c = b; }
extern void pick<T>(in T v, in bit<8> w = 3);
control Inner(inout bit<8> x)(bit<8> k = 7) { apply { x = k; } }

// CHECK-LABEL: control C(
// CHECK:      E(size = (bit<8>)4) e;
// CHECK-NEXT: E((bit<8>)2) e2;
// CHECK-NEXT: Inner(k = 8w7) inner;
// CHECK:      e.set(v = x, mask = (bit<8>)255);
// CHECK-NEXT: e.set(x, (bit<8>)15);
// CHECK-NEXT: x = add(a = x, b = (bit<8>)1);
// CHECK-NEXT: x = add(b = (bit<8>)2, a = x);
// CHECK-NEXT: x = add(a = (bit<8>)3, b = (bit<8>)1);
// CHECK-NEXT: pick<bit<16>>(v = (bit<16>)5, w = (bit<8>)3);
// CHECK-NEXT: mid(a = x, b = (bit<8>)1, c = y);
// CHECK-NEXT: mid(c = y, a = x, b = (bit<8>)1);
control C(inout bit<8> x, inout bit<8> y) {
    E() e;
    E(2) e2;
    Inner() inner;
    apply {
        e.set(x);
        e.set(x, 15);
        x = add(x);
        x = add(b = 2, a = x);
        x = add(a = 3);
        pick<bit<16>>(5);
        mid(a = x, c = y);
        mid(c = y, a = x);
        inner.apply(x);
    }
}

package Main();
Main() main;
