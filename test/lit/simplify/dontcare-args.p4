// REQUIRES: p4-parser
// A don't-care argument becomes a fresh local of the parameter's type,
// declared first in the enclosing action, function, parser or control.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-toy --excludeFrontendPasses RemoveAllUnusedDeclarations,WarnAboutUnusedDeclarations --top4 RemoveDontcareArgs --dump %t %s
// RUN: cat %t/dontcare-args-*FrontEnd_*_RemoveDontcareArgs.p4 | FileCheck %s
#include <core.p4>

extern void f(in bit<8> a, out bit<8> b);
extern void g(out bit<16> b, out bool c);

// CHECK-LABEL: parser P(
// CHECK-NEXT: bit<16> arg;
// CHECK-NEXT: bool arg_0;
// CHECK:      g(arg, arg_0);
parser P(inout bit<8> x) {
    state start {
        g(_, _);
        transition accept;
    }
}

// CHECK-LABEL: control C(
// CHECK-NEXT: bit<16> arg_3;
// CHECK-NEXT: bool arg_4;
// CHECK-NEXT: {{.*}}action a{{.*}}() {
// CHECK-NEXT:   bit<8> arg_1;
// CHECK-NEXT:   bit<8> arg_2;
// CHECK-NEXT:   f(x, arg_1);
// CHECK-NEXT:   f(a = x, b = arg_2);
// CHECK:      g(b = arg_3, c = arg_4);
control C(inout bit<8> x) {
    action a() { f(x, _); f(a = x, b = _); }
    apply { a(); g(b = _, c = _); }
}

package Main();
Main() main;
