// REQUIRES: p4include
// Two calls of one instance that give a parameter without direction
// different values are refused quoting each value as the call wrote it
// (a named constant, an expression, a named argument), at its position:
// by then the values are folded into constants such as 8w5.
// RUN: %not %qzm-pna %s 2>&1 | FileCheck --implicit-check-not=error: %s
#include <core.p4>
const bit<8> ONE = 1;
control Inner(inout bit<8> x, bit<8> k) { apply { x = k; } }
parser Sub(inout bit<8> x, bit<8> k) { state start { x = k; transition accept; } }
control Outer(inout bit<8> x) {
    Inner() i;
    apply {
        i.apply(x, ONE);
        i.apply(x = x, k = (bit<8>)2 + 3);
    }
}
parser Top(inout bit<8> x) {
    Sub() s;
    state start { s.apply(x, 8w7); transition select(x) { 1: again; default: accept; } }
    state again { s.apply(x, ONE + ONE); transition accept; }
}
parser PT(inout bit<8> x);
control CT(inout bit<8> x);
package Pk(PT p, CT c);
Pk(Top(), Outer()) main;
// CHECK: as-written.p4(9): [--Werror=invalid] error: k: non-directional parameters must be substitued with the same value in all invocations; two different substitutions are k = (bit<8>)2 + 3 and ONE
// CHECK: as-written.p4(15)
// CHECK-NEXT: {{^        i.apply\(x = x, k = \(bit<8>\)2 \+ 3\);$}}
// CHECK: as-written.p4(14)
// CHECK-NEXT: {{^        i.apply\(x, ONE\);$}}
// CHECK: as-written.p4(10): [--Werror=invalid] error: k: non-directional parameters must be substitued with the same value in all invocations; two different substitutions are ONE + ONE and 8w7
// CHECK: as-written.p4(21)
// CHECK: as-written.p4(20)
