// REQUIRES: p4-parser
// Lists and untyped struct expressions that stand for struct-like values
// become struct expressions of the destination type, fields in order.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-toy --excludeFrontendPasses RemoveAllUnusedDeclarations,WarnAboutUnusedDeclarations --top4 StructInitializers --dump %t %s
// RUN: cat %t/struct-initializers-*FrontEnd_*_StructInitializers.p4 | FileCheck %s
#include <core.p4>

header H { bit<8> a; bit<8> b; }
struct In { bit<8> x; bit<8> y; }
struct S { In i; bit<8> z; }

// CHECK-LABEL: S mk(
// CHECK:      return (S){i = (In){x = 8w1,y = 8w2},z = 8w3};
S mk(in bit<8> v) { return { { 1, 2 }, 3 }; }
extern void use(in In v);
extern void fill(inout In v);

control C(inout H h, inout bool flag) {
    action a() { }
    apply {
        // CHECK:      h = (H){a = 8w1,b = 8w2};
        h = { 1, 2 };
        // CHECK-NEXT: S s = (S){i = (In){x = 8w1,y = 8w2},z = 8w3};
        S s = { { 1, 2 }, 3 };
        // Already typed and needing no conversion, it keeps its order.
        // CHECK-NEXT: In t = (In){y = 8w2,x = 8w1};
        In t = { y = 2, x = 1 };
        // CHECK-NEXT: tuple<In, bit<8>> u = { (In){x = 8w1,y = 8w2}, 8w3 };
        tuple<In, bit<8>> u = { { 1, 2 }, 3 };
        // CHECK-NEXT: use((In){x = (bit<8>)6,y = (bit<8>)7});
        use({ 6, 7 });
        // CHECK-NEXT: fill(t);
        fill(t);
        // CHECK-NEXT: flag = t == (In){x = 8w1,y = 8w2};
        flag = t == { 1, 2 };
        // CHECK-NEXT: flag = (In){x = 8w1,y = 8w2} != t;
        flag = { 1, 2 } != t;
    }
}

package Main();
Main() main;
