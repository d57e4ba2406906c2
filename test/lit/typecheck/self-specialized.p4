// A type argument that contains the specialized type itself ends the run.
// RUN: %not %typecheck-driver %s 2>&1 | FileCheck %s

struct S<T> { T field; }
typedef S<S<bit<1>>> Nested;
// CHECK: self-specialized.p4([[# @LINE-1]]): {{.*}}error: S: contains self 'struct S' as type argument
// CHECK: Compilation cannot continue due to type errors
