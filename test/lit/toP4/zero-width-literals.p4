// REQUIRES: p4-parser, p4include
// A literal of width 0 prints with its width: a plain 0 would read back as an
// integer of unknown width, which a concatenation refuses. The printed
// program compiles, and a second print is the same text.
// RUN: %qzm-toy --pp %t.1.p4 %s 2> %t.err
// RUN: %qzm-toy --pp %t.2.p4 %t.1.p4 2>> %t.err
// RUN: diff %t.1.p4 %t.2.p4
// RUN: FileCheck %s --input-file %t.1.p4
// CHECK: m.a = (bit<8>)(0w0 ++ 8w1);
// CHECK-NEXT: m.c = 0w0;
#include <core.p4>

struct m_t { bit<8> a; bit<0> c; }

control C(inout m_t m) {
    apply {
        m.a = (bit<8>)(0w0 ++ 8w1);
        m.c = 0w0;
    }
}

control Empty(inout m_t m);
package Top(Empty e);
Top(C()) main;
