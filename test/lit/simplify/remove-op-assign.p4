// REQUIRES: p4-parser
// Compound assignments become plain ones; the operation reads the old
// target, and a copy of it is written.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-toy --excludeFrontendPasses RemoveAllUnusedDeclarations,WarnAboutUnusedDeclarations,UniqueNames --top4 RemoveOpAssign --dump %t %s
// RUN: cat %t/remove-op-assign-*RemoveOpAssign.p4 | FileCheck %s
#include <core.p4>

header H { bit<8> f; }

control C(inout H h, inout bit<8> x, inout int<8> s, inout bool c) {
    apply {
        // CHECK:      x = x + 8w1;
        // CHECK-NEXT: h.f = h.f |+| 8w3;
        // CHECK-NEXT: x = x << 2;
        // CHECK-NEXT: x = x * 8w3;
        // CHECK-NEXT: x = x / 8w3;
        // CHECK-NEXT: x = x % 8w3;
        // CHECK-NEXT: s = s - 8s3;
        // CHECK-NEXT: s = s |-| 8s3;
        // CHECK-NEXT: x = x >> 1;
        // CHECK-NEXT: x = x & 8w3;
        // CHECK-NEXT: x = x | 8w3;
        // CHECK-NEXT: x = x ^ 8w3;
        x += 1;
        h.f |+|= 3;
        x <<= 2;
        x *= 3;
        x /= 3;
        x %= 3;
        s -= 3;
        s |-|= 3;
        x >>= 1;
        x &= 3;
        x |= 3;
        x ^= 3;
        // CHECK:      if (c) {
        // CHECK-NEXT:   x = x + 8w2;
        // CHECK-NEXT: }
        if (c) { x += 2; }
        // CHECK:      8w1: {
        // CHECK-NEXT:   h.f = h.f ^ x;
        switch (x) { 1: { h.f ^= x; } default: {} }
    }
}

package Main();
Main() main;
