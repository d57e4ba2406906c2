// Field types of headers, structs and header unions.
// RUN: %not %typecheck-driver %s 2>&1 | FileCheck %s

error { NoError }
enum bit<8> E { A = 1 }
struct Bits { bit<4> a; bit<4> b; }
struct Empty { }
header Ok {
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
// A header is one run of bits: no array, of bits or of anything else, is a field.
struct WithArray { bit<8>[2] a; }
typedef bool[2] Flags;
header H3 { bit<8>[4] arr; Flags flags; WithArray w; Bits[2] structs; Ok[2] stack; }
// CHECK-DAG: header-fields.p4([[# @LINE-1]]): {{.*}}error: Field 'arr' of 'header H3' cannot have type 'bit<8>[4]'
// CHECK-DAG: header-fields.p4([[# @LINE-2]]): {{.*}}error: Field 'flags' of 'header H3' cannot have type 'bool[2]'
// CHECK-DAG: header-fields.p4([[# @LINE-3]]): {{.*}}error: Field 'w' of 'header H3' cannot have type 'struct WithArray'
// CHECK-DAG: header-fields.p4([[# @LINE-4]]): {{.*}}error: Field 'structs' of 'header H3' cannot have type 'struct Bits[2]'
// CHECK-DAG: header-fields.p4([[# @LINE-5]]): {{.*}}error: Field 'stack' of 'header H3' cannot have type 'header Ok[2]'
struct S { string s; int i; match_kind m; error e; Ok h; }
// CHECK-DAG: error: Field 's' of 'struct S' cannot have type 'string'
// CHECK-DAG: error: Field 'i' of 'struct S' cannot have type 'int'
// CHECK-DAG: error: Field 'm' of 'struct S' cannot have type 'match_kind'
type Ok NewOk;
// CHECK-DAG: header-fields.p4([[# @LINE-1]]): {{.*}}error: NewOk: `type' can only be applied to base types
header_union U { Ok good; NewOk wrapped; }
// CHECK-DAG: error: Field 'wrapped' of 'header_union U' cannot have type 'NewOk'
// CHECK: errors encountered
