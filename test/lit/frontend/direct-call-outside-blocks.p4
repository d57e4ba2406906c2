// REQUIRES: p4include
// A parser or control applied by its type name needs a parser or control to
// hold the instance made for it: in a function, in the body of an abstract
// method and in an action declared outside a control the call itself is
// reported, once.
// RUN: %not %qzm-pna %s 2>&1 | FileCheck --implicit-check-not=error --implicit-check-not="Compiler Bug" %s
#include <core.p4>

control Bump(inout bit<8> v) { apply { v = v + 1; } }
parser Sub(inout bit<8> v) { state start { v = 2; transition accept; } }
extern E {
    E();
    abstract void m(inout bit<8> v);
    void g(inout bit<8> v);
}

// CHECK: direct-call-outside-blocks.p4([[#@LINE+1]]): [--Werror=invalid] error: Bump.apply(v): a parser or control cannot be applied in a function or method
void f(inout bit<8> v) { Bump.apply(v); }
// CHECK: direct-call-outside-blocks.p4([[#@LINE+1]]): [--Werror=invalid] error: Sub.apply(v): a parser or control cannot be applied in a function or method
void fp(inout bit<8> v) { Sub.apply(v); }
// CHECK: direct-call-outside-blocks.p4([[#@LINE+1]]): [--Werror=type-error] error: Bump.apply(v): apply cannot be called from actions
action a(inout bit<8> v) { Bump.apply(v); }

control C(inout bit<8> x) {
// CHECK: direct-call-outside-blocks.p4([[#@LINE+1]]): [--Werror=invalid] error: Bump.apply(v): a parser or control cannot be applied in a function or method
    E() e = { void m(inout bit<8> v) { Bump.apply(v); } };
    apply {
        f(x);
        fp(x);
        a(x);
        e.g(x);
    }
}

control Ctl(inout bit<8> x);
package Main(Ctl c);
Main(C()) main;
