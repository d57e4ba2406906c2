// REQUIRES: p4-parser
// Each row is one rewrite of strength reduction, before and after: the
// expression assigned to r<N> in the input, and what the front end makes
// of it once the folding group has settled.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-toy --excludeFrontendPasses RemoveAllUnusedDeclarations,WarnAboutUnusedDeclarations,UniqueNames --top4 FrontEndDump --dump %t %s
// RUN: cat %t/strength-reduction-*FrontEndDump.p4 | FileCheck %s
#include <core.p4>

extern bit<8> f();

control C(inout bit<8> x, inout bit<8> y, inout int<8> s, inout bool c, inout bool d,
          inout bit<16> w, inout bit<4> n, inout bit<0> z,
          inout bit<2> q) {
    apply {
        bit<8> r;
        bool b;
        // CHECK:      r = x;
        r = x * 1;
        // CHECK-NEXT: r = x;
        r = 1 * x;
        // CHECK-NEXT: r = x;
        r = x / 1;
        // CHECK-NEXT: r = x;
        r = 0 + x;
        // CHECK-NEXT: r = x;
        r = x | 0;
        // CHECK-NEXT: r = x;
        r = x ^ 0;
        // CHECK-NEXT: r = x;
        r = x >> 0;
        // CHECK-NEXT: r = 8w0;
        r = x * 0;
        // CHECK-NEXT: r = f() * 8w0;
        r = f() * 0;
        // CHECK-NEXT: r = x << 3;
        r = x * 8;
        // CHECK-NEXT: r = x << 3;
        r = 8 * x;
        // CHECK-NEXT: r = x * 8w6;
        r = 6 * x;
        // CHECK-NEXT: r = x >> 3;
        r = x / 8;
        // CHECK-NEXT: r = x & 8w7;
        r = x % 8;
        // CHECK-NEXT: r = x + 8w255;
        r = x - 1;
        // CHECK-NEXT: r = -x;
        r = 0 - x;
        // CHECK-NEXT: r = x;
        r = 8w255 & x;
        // CHECK-NEXT: s = s & -8s1;
        s = s & -1;
        // CHECK-NEXT: r = 8w0;
        r = x ^ x;
        // CHECK-NEXT: r = 8w0;
        r = x - x;
        // CHECK-NEXT: r = f() ^ f();
        r = f() ^ f();
        // CHECK-NEXT: r = 8w0;
        r = 0 |-| x;
        // CHECK-NEXT: s = 8s0 |-| s;
        s = 0 |-| s;
        // CHECK-NEXT: b = x >= y;
        b = !(x < y);
        // CHECK-NEXT: b = c;
        b = !!c;
        // CHECK-NEXT: r = x;
        r = ~~x;
        // CHECK-NEXT: b = !c;
        b = c == false;
        // CHECK-NEXT: b = !c;
        b = c != true;
        // CHECK-NEXT: b = d;
        b = true && d;
        // CHECK-NEXT: b = false;
        b = d && false;
        // CHECK-NEXT: r = (c ? y : x);
        r = !c ? x : y;
        // CHECK-NEXT: r = x;
        r = c ? x : x;
        // CHECK-NEXT: r = x ^ y;
        r = ~x ^ ~y;
        // CHECK-NEXT: r = ~(x ^ y);
        r = ~x ^ y;
        // CHECK-NEXT: r = ~(x | y);
        r = ~x & ~y;
        // CHECK-NEXT: r = x + 8w3;
        r = (x + 1) + 2;
        // CHECK-NEXT: r = x * 8w15;
        r = (x * 3) * 5;
        // CHECK-NEXT: r = x & 8w8;
        r = (x & 12) & 10;
        // CHECK-NEXT: r = x + y + 8w2;
        r = (x + y) + 2;
        // A cast of a zero-width value is not itself zero-width.
        // CHECK-NEXT: r = x + (bit<8>)z;
        r = x + (bit<8>)z;
        // Slices, concatenations and casts.
        // CHECK-NEXT: w[5:0] = x[7:2];
        w[5:0] = (x >> 2)[5:0];
        // CHECK-NEXT: r = x >> 2;
        r = (x >> 2)[7:0];
        // CHECK-NEXT: n = x[5:2];
        n = (x << 2)[7:4];
        // CHECK-NEXT: w[5:0] = x[3:0] ++ 2w0;
        w[5:0] = (x << 4)[7:2];
        // CHECK-NEXT: n = 4w0;
        n = (x << 4)[3:0];
        // CHECK-NEXT: r = x;
        r = ((bit<16>)x)[7:0];
        // CHECK-NEXT: w[1:0] = x[5:4];
        w[1:0] = x[7:4][1:0];
        // CHECK-NEXT: r = (bit<8>)s;
        r = s[7:0];
        // Written, the same slice stays: a cast cannot be assigned to.
        // CHECK-NEXT: s[7:0] = x;
        s[7:0] = x;
        // CHECK-NEXT: n = x[4:2] ++ 1w0;
        n = x[2 +: 3] ++ 1w0;
        // CHECK-NEXT: r = x;
        r = (x ++ n)[11:4];
        // CHECK-NEXT: n = (f() ++ n)[3:0];
        n = (f() ++ n)[3:0];
        // CHECK-NEXT: n = n;
        n = (x ++ n)[3:0];
        // CHECK-NEXT: n = x[1:0] ++ n[3:2];
        n = (x ++ n)[5:2];
        // A window moved through a shift stays inside the shifted value: an
        // index of at most 3 reads bits 2 to 9 of w at the most; a 4-bit
        // index could read past the top of w, and it stays.
        // CHECK-NEXT: n = w[((bit<8>)q + 8w2)+:4];
        n = (w >> 2)[(bit<8>)q +: 4];
        // CHECK-NEXT: n = (w >> 2)[n+:4];
        n = (w >> 2)[n +: 4];
        // CHECK-NEXT: n = w[(bit<8>)q+:4];
        n = (w << 1)[(bit<8>)q + 1 +: 4];
        // CHECK-NEXT: n = (w << 1)[(bit<8>)q+:4];
        n = (w << 1)[(bit<8>)q +: 4];
        // Two shifts by literals become one, until the sum reaches the width:
        // then every bit is shifted out, except by a signed right shift.
        // CHECK-NEXT: r = x << 5;
        r = (x << 2) << 3;
        // CHECK-NEXT: r = 8w0;
        r = (x << 5) << 3;
        // CHECK-NEXT: r = 8w0;
        r = (x >> 6) >> 4;
        // CHECK-NEXT: s = s >> 7;
        s = (s >> 3) >> 4;
        // CHECK-NEXT: s = s >> 6 >> 4;
        s = (s >> 6) >> 4;
        // CHECK-NEXT: r = f() << 5 << 3;
        r = (f() << 5) << 3;
        // A plus-slice of width 0 is the empty value.
        // CHECK-NEXT: n = n;
        n = x[0 +: 0] ++ n;
        // CHECK-NEXT: z = 0w0;
        z = x[3 +: 0];
    }
}

package Main();
Main() main;
