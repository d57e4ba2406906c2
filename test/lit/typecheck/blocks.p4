// Parser, control and package declarations and their parameters.
// RUN: %not %typecheck-driver %s 2>&1 | FileCheck %s

extern E { E(); }
parser Prs(in bit<8> x);
control Ctl(inout bit<8> x);
package Inner(Ctl c);
package Outer(Inner i);
control Impl(inout bit<8> x) { apply { } }
package ByDecl(Impl c);
// CHECK-DAG: blocks.p4([[# @LINE-1]]): {{.*}}error: c: parameter cannot have type control Impl
control TakesCtl(in Ctl c);
// CHECK-DAG: blocks.p4([[# @LINE-1]]): {{.*}}error: c: parameter cannot have type control Ctl
control TakesExtern(inout E e);
// CHECK-DAG: blocks.p4([[# @LINE-1]]): {{.*}}error: e: a parameter with type E cannot have a direction
control Direct(inout int i);
// CHECK-DAG: blocks.p4([[# @LINE-1]]): {{.*}}error: i: parameters with type int must be directionless
package Pkg<T>(Ctl c, T t);
Pkg(Impl(), 8w3) main;
// CHECK: errors encountered
