// A type argument that contains the specialized type itself ends the run.
// A type that is not generic contains nothing: given type arguments, it is
// refused for that, and the run goes on.
// RUN: %not %typecheck-driver %s 2>&1 | FileCheck %s

typedef bit<8> B;
typedef B<B> Twice;
// CHECK-NOT: contains self 'bit<8>'
// CHECK: self-specialized.p4([[# @LINE-2]]): {{.*}}error: B<B>: Type bit<8> is not generic and thus it cannot be specialized using type arguments
struct S<T> { T field; }
typedef S<S<bit<1>>> Nested;
// CHECK: self-specialized.p4([[# @LINE-1]]): {{.*}}error: S: contains self 'struct S' as type argument
// CHECK: Compilation cannot continue due to type errors
