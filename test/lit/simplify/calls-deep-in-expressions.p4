// REQUIRES: p4-parser
// A call at the bottom of a long operand: strength reduction keeps both
// sides of x ^ x when the call has a side effect and folds them when it has
// none; side-effect ordering gives temporaries to the path down to the call
// and leaves an operand without side effects whole, on either side.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-toy --excludeFrontendPasses RemoveAllUnusedDeclarations,WarnAboutUnusedDeclarations,UniqueNames --top4 FrontEndDump,SideEffectOrdering --dump %t %s
// RUN: cat %t/calls-deep-in-expressions-*FrontEndDump.p4 | FileCheck --check-prefix=REDUCED %s
// RUN: cat %t/calls-deep-in-expressions-*FrontEnd_*_SideEffectOrdering.p4 | FileCheck --check-prefix=ORDERED %s
#include <core.p4>

extern bit<8> f();
@noSideEffects extern bit<8> g();

control C(inout bit<8> x, inout bit<8> y) {
    apply {
        // REDUCED:      y = f() ^ x ^ 8w1 ^ (f() ^ x ^ 8w1);
        // REDUCED-NEXT: y = 8w0;
        // REDUCED-NEXT: y = f() + x + x + x + (x + (g() + x));
        // REDUCED-NEXT: y = x + (g() + x) + (f() + x + x + x);
        y = ((f() ^ x) ^ 8w1) ^ ((f() ^ x) ^ 8w1);
        y = ((g() ^ x) ^ 8w1) ^ ((g() ^ x) ^ 8w1);
        y = (((f() + x) + x) + x) + (x + (g() + x));
        y = (x + (g() + x)) + (((f() + x) + x) + x);
    }
}

// ORDERED:      tmp_0 = f();
// ORDERED-NEXT: tmp_1 = tmp_0 ^ x;
// ORDERED-NEXT: tmp_2 = tmp_1 ^ 8w1;
// ORDERED-NEXT: tmp = tmp_2;
// ORDERED-NEXT: tmp_3 = f();
// ORDERED-NEXT: tmp_4 = tmp_3 ^ x;
// ORDERED-NEXT: tmp_5 = tmp_4 ^ 8w1;
// ORDERED-NEXT: tmp_6 = tmp ^ tmp_5;
// ORDERED-NEXT: y = tmp_6;
// ORDERED:      y = 8w0;
// ORDERED:      tmp_7 = f();
// ORDERED-NEXT: tmp_8 = tmp_7 + x;
// ORDERED-NEXT: tmp_9 = tmp_8 + x;
// ORDERED-NEXT: tmp_10 = tmp_9 + x;
// ORDERED-NEXT: tmp_11 = tmp_10 + (x + (g() + x));
// ORDERED-NEXT: y = tmp_11;
// ORDERED:      tmp_12 = x + (g() + x);
// ORDERED-NEXT: tmp_13 = f();
// ORDERED-NEXT: tmp_14 = tmp_13 + x;
// ORDERED-NEXT: tmp_15 = tmp_14 + x;
// ORDERED-NEXT: tmp_16 = tmp_15 + x;
// ORDERED-NEXT: tmp_17 = tmp_12 + tmp_16;
// ORDERED-NEXT: y = tmp_17;

control Top(inout bit<8> x, inout bit<8> y);
package P(Top t);
P(C()) main;
