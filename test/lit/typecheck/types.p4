// Typedefs, new types, tuples, specializations and type names.
// RUN: %not %typecheck-driver %s 2>&1 | FileCheck %s

struct G<T> { T field; }
typedef G<bit<8>> GoodAlias;
typedef G BadAlias;
// CHECK-DAG: types.p4([[# @LINE-1]]): {{.*}}error: G: no type parameters supplied for generic type
type bit<8> T8;
type T8 T8again;
typedef bit<4> Nibble;
type Nibble FromTypedef;
type varbit<8> V8;
// CHECK-DAG: types.p4([[# @LINE-1]]): {{.*}}error: V8: `type' can only be applied to base types
extern E { E(); }
typedef tuple<bit<8>, bool> GoodTuple;
typedef tuple<bit<8>, E> BadTuple;
// CHECK-DAG: types.p4([[# @LINE-1]]): {{.*}}error: E: not supported as a tuple field
typedef G<bit<8>, bool> TooMany;
// CHECK-DAG: types.p4([[# @LINE-1]]): {{.*}}error: G<bit<8>, bool>: Type struct G has 1 type parameter(s), but it is specialized with 2
typedef bit<8>[4] Stack;
// CHECK: errors encountered
