// Field types of headers, structs and header unions.
// RUN: %not %typecheck-driver %s 2>&1 | FileCheck %s

error { NoError }
enum bit<8> E { A = 1 }
struct Bits { bit<4> a; bit<4> b; }
struct Empty { }
header Ok {
    bit<8>[4] arr;
    bool flag;
    E e;
    Bits b;
    Empty nothing;
    varbit<32> tail;
}
struct WithVarbit { varbit<8> v; }
header H1 { WithVarbit w; }
// CHECK-DAG: header-fields.p4([[# @LINE-1]]): {{.*}}error: Field 'w' of 'header H1' cannot have type 'struct WithVarbit'
header H2 { Ok inner; }
// CHECK-DAG: header-fields.p4([[# @LINE-1]]): {{.*}}error: Field 'inner' of 'header H2' cannot have type 'header Ok'
struct S { string s; int i; match_kind m; error e; Ok h; }
// CHECK-DAG: error: Field 's' of 'struct S' cannot have type 'string'
// CHECK-DAG: error: Field 'i' of 'struct S' cannot have type 'int'
type Ok NewOk;
// CHECK-DAG: header-fields.p4([[# @LINE-1]]): {{.*}}error: NewOk: `type' can only be applied to base types
header_union U { Ok good; NewOk wrapped; }
// CHECK-DAG: error: Field 'wrapped' of 'header_union U' cannot have type 'NewOk'
// CHECK: errors encountered
