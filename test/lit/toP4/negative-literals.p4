// REQUIRES: p4-parser, p4include
// A negated literal prints as it was written, also the smallest value of its
// width, whose literal (8s128) wraps: a second print is the same text. A
// unary plus of a unary plus keeps a blank, which `++` (concatenation)
// would otherwise swallow.
// RUN: %qzm-toy --pp %t.1.p4 %s 2> %t.err
// RUN: %qzm-toy --pp %t.2.p4 %t.1.p4 2>> %t.err
// RUN: diff %t.1.p4 %t.2.p4
// RUN: FileCheck %s --input-file %t.1.p4
// CHECK: m.a = -8s128;
// CHECK-NEXT: m.b = -8s127;
// CHECK-NEXT: m.c = -16s0x8000;
// CHECK:      m.b = + +m.b;
#include <core.p4>

struct m_t { int<8> a; int<8> b; int<16> c; }

control C(inout m_t m) {
    apply {
        m.a = -8s128;
        m.b = -8s127;
        m.c = -16s0x8000;
        m.a = -(-8s1);
        m.b = +(+m.b);
    }
}

control Empty(inout m_t m);
package Top(Empty e);
Top(C()) main;
