// REQUIRES: p4-parser, p4include
// The layout of a printed program: include lines in place of core.p4,
// aligned field names and key colons, braces around every branch, flat
// else-if chains, the parentheses that precedence needs and no others.
// RUN: %qzm-toy --pp %t.p4 %s
// RUN: FileCheck %s --input-file %t.p4 --match-full-lines --strict-whitespace
#include <core.p4>

header h_t { bit<8> a; bit<16> bb; }
struct m_t { bit<8> x; bit<32> y; }

control C(inout h_t h, inout m_t m) {
    action set(bit<8> v) { m.x = v; }
    table t {
        key = { h.a: exact; m.y: ternary @name("y"); }
        actions = { set; NoAction; }
        const entries = { (1, 2) : set(3); }
    }
    apply {
        if (h.isValid()) t.apply(); else if (m.x == 0) m.x = 1; else m.x = 2;
        m.x = m.x - (m.x - 1) - 1;
        m.y = (bit<32>)(m.x + 1) * 2;
        m.y = (m.x == 1 ? 32w1 : 32w2);
        m.x = -(bit<8>)m.y[7:0];
    }
}

control Empty(inout m_t m);
package Top(Empty e);
package Main();
Main() main;

//      CHECK:#include <core.p4>
// CHECK-EMPTY:
// CHECK-NEXT:header h_t {
// CHECK-NEXT:    bit<8>  a;
// CHECK-NEXT:    bit<16> bb;
// CHECK-NEXT:}
// CHECK-EMPTY:
// CHECK-NEXT:struct m_t {
// CHECK-NEXT:    bit<8>  x;
// CHECK-NEXT:    bit<32> y;
// CHECK-NEXT:}
// CHECK-EMPTY:
// CHECK-NEXT:control C(inout h_t h, inout m_t m) {
// CHECK-NEXT:    action set(bit<8> v) {
// CHECK-NEXT:        m.x = v;
// CHECK-NEXT:    }
// CHECK-NEXT:    table t {
// CHECK-NEXT:        key = {
// CHECK-NEXT:            h.a: exact;
// CHECK-NEXT:            m.y: ternary @name("y");
// CHECK-NEXT:        }
// CHECK-NEXT:        actions = {
// CHECK-NEXT:            set;
// CHECK-NEXT:            NoAction;
// CHECK-NEXT:        }
// CHECK-NEXT:        const entries = {
// CHECK-NEXT:            {{(const )?}}(1, 2) : set(3);
// CHECK-NEXT:        }
// CHECK-NEXT:    }
// CHECK-NEXT:    apply {
// CHECK-NEXT:        if (h.isValid()) {
// CHECK-NEXT:            t.apply();
// CHECK-NEXT:        } else if (m.x == 0) {
// CHECK-NEXT:            m.x = 1;
// CHECK-NEXT:        } else {
// CHECK-NEXT:            m.x = 2;
// CHECK-NEXT:        }
// CHECK-NEXT:        m.x = m.x - (m.x - 1) - 1;
// CHECK-NEXT:        m.y = (bit<32>)(m.x + 1) * 2;
// CHECK-NEXT:        m.y = (m.x == 1 ? 32w1 : 32w2);
// CHECK-NEXT:        m.x = -(bit<8>)m.y[7:0];
// CHECK-NEXT:    }
// CHECK-NEXT:}
// CHECK-EMPTY:
// CHECK-NEXT:control Empty(inout m_t m);
// CHECK-NEXT:package Top(Empty e);
// CHECK-NEXT:package Main();
// CHECK-NEXT:Main() main;
// CHECK-NOT:{{.}}
