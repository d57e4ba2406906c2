// REQUIRES: p4include
// A struct expression of a declared type is typed as declared throughout:
// nested braces and lists among its components become expressions of the
// field types, and so does a struct expression without a type compared with
// a declared struct. Running type inference again changes nothing more.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-toy --excludeFrontendPasses RemoveAllUnusedDeclarations,WarnAboutUnusedDeclarations,RemoveRedundantParsers --top4 FrontEnd_.*TypeInference,StaticAssert --dump %t %s
// RUN: FileCheck %s --input-file %t/struct-initializers-0001-FrontEnd_*_TypeInference.p4
// RUN: FileCheck %s --input-file %t/struct-initializers-0004-FrontEnd_*_StaticAssert.p4
#include <core.p4>
header h_t { bit<8> a; bit<4> b; }
struct two_t { h_t x; bit<8> n; }
struct three_t { two_t t; bit<8> m; }
extern void use<T>(in T v);
control C(inout two_t t, inout three_t r) {
    apply {
        bool e = t == (two_t){ x = { a = 3, b = 4 }, n = 5 };
        bool f = t == { x = { a = 3, b = 4 }, n = 5 };
        bool g = r == (three_t){ t = { x = { 1, 2 }, n = 6 }, m = 7 };
        use(e && f && g);
    }
}
control Ct(inout two_t t, inout three_t r);
package Pk(Ct c);
Pk(C()) main;
// CHECK-LABEL: apply {
// CHECK-NEXT:    bool e = t == (two_t){x = (h_t){a = 8w3,{{ ?}}b = 4w4},{{ ?}}n = 8w5};
// CHECK-NEXT:    bool f = t == (two_t){x = (h_t){a = 8w3,{{ ?}}b = 4w4},{{ ?}}n = 8w5};
// CHECK-NEXT:    bool g = r == (three_t){t = (two_t){x = (h_t){a = 8w1,{{ ?}}b = 4w2},{{ ?}}n = 8w6},{{ ?}}m = 8w7};
