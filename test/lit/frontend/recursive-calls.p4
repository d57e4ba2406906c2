// REQUIRES: p4include
// An action or a function that calls itself is told so, at the call, rather
// than that its own name is not declared; a missing name is still missing.
// Abstract methods calling one another through `this` in a cycle are told so
// too (the compiler ran out of stack).
// RUN: %not %qzm-pna %s 2>&1 | FileCheck --implicit-check-not=error: %s
// RUN: %not %qzm-pna -DABSTRACT %s 2>&1 | FileCheck --check-prefix=ABSTRACT --implicit-check-not=error: %s
#include <core.p4>

// CHECK: recursive-calls.p4([[#@LINE+3]]): [--Werror=invalid] error: f: a function cannot refer to itself; recursion is not allowed
// CHECK-NEXT: {{^bit<8> f\(in bit<8> x\) { return f\(x\); }$}}
// CHECK-NEXT: {{^                                \^$}}
bit<8> f(in bit<8> x) { return f(x); }
bit<8> g(in bit<8> x) {
// CHECK: recursive-calls.p4([[#@LINE+1]]): [--Werror=invalid] error: g: a function cannot refer to itself; recursion is not allowed
    bit<8> y = g(x - 1);
    return y;
}

#ifdef ABSTRACT
extern Ab {
    Ab();
    abstract bit<8> one(in bit<8> v);
    abstract bit<8> two(in bit<8> v);
    abstract bit<8> three(in bit<8> v);
    bit<8> run(in bit<8> v);
}
#endif

control C(inout bit<8> v) {
#ifdef ABSTRACT
    Ab() self = {
// ABSTRACT: recursive-calls.p4([[#@LINE+1]]): [--Werror=invalid] error: one: an abstract method cannot refer to itself; recursion is not allowed
        bit<8> one(in bit<8> x) { return this.one(x) + 1; }
        bit<8> two(in bit<8> x) { return x; }
        bit<8> three(in bit<8> x) { return this.two(x); }
    };
    Ab() chain = {
        bit<8> one(in bit<8> x) { return this.two(x); }
        bit<8> two(in bit<8> x) { return this.three(x); }
// ABSTRACT: recursive-calls.p4([[#@LINE+1]]): [--Werror=invalid] error: one: an abstract method cannot refer to itself; recursion is not allowed
        bit<8> three(in bit<8> x) { return this.one(x); }
    };
    apply { v = self.run(v) + chain.run(v); }
#else
// CHECK: recursive-calls.p4([[#@LINE+1]]): [--Werror=invalid] error: again: an action cannot refer to itself; recursion is not allowed
    action again() { v = v + 1; again(); }
// CHECK: recursive-calls.p4([[#@LINE+1]]): [--Werror=not-found] error: other: declaration not found
    action first() { other(); }
    action other() { }
    apply { again(); first(); v = f(v) + g(v); }
#endif
}

control Top(inout bit<8> v);
package Pkg(Top t);
Pkg(C()) main;
