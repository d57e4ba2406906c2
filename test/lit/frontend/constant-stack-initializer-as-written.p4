// REQUIRES: p4include
// A constant whose value cannot be evaluated (a header stack) is refused
// quoting its initializer as written: by then its invalid headers print as
// the class of their nodes ("InvalidHeader") and its literals with the widths
// checking gave them.
// RUN: %not %qzm-pna -o %t.json %s 2>&1 | FileCheck --implicit-check-not=error: %s
#include <core.p4>
header h_t { bit<8> a; bit<16> b; }
struct headers_t { h_t h; h_t[2] s; }
const h_t[2] EMPTY = { {#}, {#} };
// CHECK: constant-stack-initializer-as-written.p4([[# @LINE-1]]): [--Werror=invalid] error: { {#}, {#} }: Cannot evaluate initializer for constant
// CHECK-NEXT: {{^}}const h_t[2] EMPTY = { {#}, {#} };
// CHECK-NEXT: {{^                     \^{12}$}}
const h_t[2] MIXED = { (h_t){#}, { a = 1, b = 2 } };
// CHECK: constant-stack-initializer-as-written.p4([[# @LINE-1]]): [--Werror=invalid] error: { (h_t){#}, { a = 1, b = 2 } }: Cannot evaluate initializer for constant
control C(inout headers_t hdr) {
    apply {
        hdr.s = EMPTY;
        hdr.s = MIXED;
    }
}
control CT(inout headers_t hdr);
package Pk(CT c);
Pk(C()) main;
