// Instances of externs, parsers, controls and packages.
// RUN: %not %typecheck-driver %s 2>&1 | FileCheck %s

extern Reg<T> { Reg(bit<32> size, @optional T init); T read(); }
extern Abs { Abs(); abstract bit<8> f(in bit<8> x); @optional abstract void g(); }
extern NoAbs { NoAbs(); }
extern GenAbs { GenAbs(); abstract T f<T>(in T x); }
extern GenArg<T> { GenArg(); abstract T f<U>(in U x); }
control C();
package Pkg(C c);
control Impl() { apply { } }
struct S { bit<8> a; }
Impl() topLevel;
// CHECK-DAG: instances.p4([[# @LINE-1]]): {{.*}}error: topLevel: cannot instantiate at top-level
Reg<bit<8>>(32) r1;
Reg<bit<8>>(size = 32) byName;
Reg<bit<8>>(init = 1, size = 32) namedReordered;
S() notAnObject;
// CHECK-DAG: instances.p4([[# @LINE-1]]): {{.*}}error: notAnObject: cannot allocate objects of type struct S
NoAbs() withInit = { bit<8> f(in bit<8> x) { return x; } };
// CHECK-DAG: instances.p4([[# @LINE-1]]): {{.*}}error: {{.*}}instance initializers for extern without abstract methods
Abs() noInit;
// CHECK-DAG: instances.p4([[# @LINE-1]]): {{.*}}error: noInit: must declare abstract methods for Abs
Abs() good = { bit<8> f(in bit<8> x) { return x; } };
Abs() wrong = { bit<8> h(in bit<8> x) { return x; } };
// CHECK-DAG: instances.p4([[# @LINE-1]]): {{.*}}error: h: no matching abstract method in Abs
// A generic abstract method cannot be implemented: a function that is not
// generic fits one instance of it only.
GenAbs() monomorphic = { bit<8> f(in bit<8> v) { return v; } };
// CHECK-DAG: instances.p4([[# @LINE-1]]): {{.*}}error: f: cannot implement the generic abstract method f; an implementation cannot be generic
GenArg<bit<8>>() partly = { bit<8> f(in bit<4> v) { return 0; } };
// CHECK-DAG: instances.p4([[# @LINE-1]]): {{.*}}error: f: cannot implement the generic abstract method f; an implementation cannot be generic
control Outer() {
    Impl() inner;
    apply { }
}
Reg<bit<8>>() missing;
// CHECK-DAG: instances.p4([[# @LINE-1]]): {{.*}}error: missing: type Reg has no matching constructor
Pkg(Impl()) main;
// CHECK: errors encountered
