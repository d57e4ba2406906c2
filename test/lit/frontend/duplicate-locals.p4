// REQUIRES: p4include
// A name declared twice in one list is reported once, where the second
// declaration stands, with the first one's place: in a block, in a parser
// state, among the parameters of a function or a package.
// RUN: %not %qzm-pna %s 2>&1 | FileCheck --implicit-check-not="Duplicate declaration of" %s
#include <core.p4>

// CHECK: duplicate-locals.p4([[#@LINE+1]]): [--Werror=duplicate] error: a: Duplicates declaration a
package Pk(bit<8> a, bit<8> a);
// CHECK: duplicate-locals.p4([[#@LINE+1]]): [--Werror=duplicate] error: x: Duplicates declaration x
bit<8> f(bit<8> x, bit<8> x) { return x; }
parser P(packet_in p) {
    state start {
        bit<8> y;
// CHECK: duplicate-locals.p4([[#@LINE+1]]): [--Werror=duplicate] error: y: Duplicates declaration y
        bit<8> y;
        transition accept;
    }
}
control C() {
    apply {
        bit<32> v = 1;
// CHECK: duplicate-locals.p4([[#@LINE+3]]): [--Werror=duplicate] error: v: Duplicates declaration v
// CHECK-NEXT: {{^        bit<32> v = 2;$}}
// CHECK: duplicate-locals.p4([[#@LINE-3]])
        bit<32> v = 2;
    }
}
// CHECK: 4 errors encountered, aborting compilation
