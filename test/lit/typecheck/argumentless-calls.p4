// Calls without arguments: the types of their results, constant results,
// and the contexts that reject calls.
// RUN: %not %typecheck-driver %s 2>&1 | FileCheck %s
match_kind { exact }
extern bit<8> zero();
@pure extern bit<8> pureZero();
extern R<T> { R(); T read(); }
extern E { E(); bit<4> get(); }
header H { bit<8> f; }
const bit<8> c = pureZero();
const bit<8> d = zero();
// CHECK-DAG: argumentless-calls.p4([[# @LINE-1]]): {{.*}}error: zero(): Cannot evaluate initializer to a compile-time constant
parser P(inout H h, inout bit<8> x) {
    state start {
        transition select(x) {
            zero() : accept;
// CHECK-DAG: argumentless-calls.p4([[# @LINE-1]]): {{.*}}error: zero(): no function calls allowed in this context
            default : reject;
        }
    }
}
control C(inout H h, inout bit<8> x) {
    R<bit<8>>() r;
    E() e;
    apply {
        x = r.read();
        bit<16> w = r.read();
// CHECK-DAG: argumentless-calls.p4([[# @LINE-1]]): Source expression 'r.read()' produces a result of type 'bit<8>' which cannot be assigned to a left-value with type 'bit<16>'
        x = e.get();
// CHECK-DAG: argumentless-calls.p4([[# @LINE-1]]): Source expression 'e.get()' produces a result of type 'bit<4>' which cannot be assigned to a left-value with type 'bit<8>'
        bool v = h.isValid();
        h.setInvalid();
        bit<8> z = h.setValid();
// CHECK-DAG: argumentless-calls.p4([[# @LINE-1]]): Source expression 'h.setValid()' produces a result of type 'void' which cannot be assigned to a left-value with type 'bit<8>'
    }
}
// CHECK: 5 errors encountered
