// REQUIRES: p4-parser, p4include
// The base of an indexed slice prints in brackets when it binds no tighter
// than "+": unbracketed, its "+:" would read as an addition. The printed
// program compiles, and a second print is the same text.
// RUN: %qzm-toy --pp %t.1.p4 %s 2> %t.err
// RUN: %qzm-toy --pp %t.2.p4 %t.1.p4 2>> %t.err
// RUN: diff %t.1.p4 %t.2.p4
// RUN: FileCheck %s --input-file %t.1.p4
// CHECK: m.c = m.a[(m.b & 3w3)+:4];
// CHECK-NEXT: m.c = m.a[(m.b + 1)+:4];
// CHECK-NEXT: m.c = m.a[m.b * 2+:4];
// CHECK-NEXT: m.c = m.a[m.b+:4];
#include <core.p4>

struct m_t { bit<8> a; bit<3> b; bit<4> c; }

control C(inout m_t m) {
    apply {
        m.c = m.a[(m.b & 3w3) +: 4];
        m.c = m.a[(m.b + 1) +: 4];
        m.c = m.a[m.b * 2 +: 4];
        m.c = m.a[m.b +: 4];
    }
}

control Empty(inout m_t m);
package Top(Empty e);
Top(C()) main;
