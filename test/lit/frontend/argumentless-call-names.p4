// REQUIRES: p4include
// The name under a call without arguments (a stack element's or a header's
// method, an action, one of two overloads) is resolved and counts as used:
// the stack stays, the overload without parameters is the one called, and
// only the declaration nothing names is reported. An undeclared name there
// is an error like anywhere else.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-toy --top4 FrontEndLast --dump %t %s 2>&1 | FileCheck --check-prefix=WARN --implicit-check-not=warning: %s
// RUN: FileCheck %s --input-file %t/argumentless-call-names-0001-FrontEnd_*_FrontEndLast.p4
// RUN: %not %qzm-pna %S/Inputs/argumentless-call-undeclared.p4 2>&1 | FileCheck --check-prefix=ERR %s
// CHECK-LABEL: control Impl(
// CHECK:      h_t[3] kept_0;
// CHECK:      kept_0[2].setInvalid();
// CHECK-NEXT: kept_0[1].setInvalid();
// CHECK-NEXT: touch();
// CHECK-NEXT: f();
// CHECK-NEXT: f(h.a);
// CHECK-NEXT: h.setValid();
// ERR: error: missing: declaration not found
// ERR: error: g: declaration not found
#include <core.p4>
header h_t { bit<8> a; }
extern void f();
extern void f(in bit<8> x);
control C(inout h_t h);
package Pkg(C c);
control Impl(inout h_t h) {
    h_t[3] kept;
    h_t[3] unused;
// WARN: argumentless-call-names.p4([[@LINE-1]]): [--Wwarn=unused] warning: 'unused' is unused
    action touch() { h.a = 1; }
    apply {
        kept[1].setInvalid();
        touch();
        f();
        f(h.a);
        h.setValid();
    }
}
Pkg(Impl()) main;
