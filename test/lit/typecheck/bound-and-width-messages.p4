// Slice bounds out of range and widths over the target's limit are reported
// once, at the expression, in the terms of the slice rule: never as a
// negative or over-wide width of a type the compiler made on the way.
// Comparisons name what the program wrote.
// RUN: %not %typecheck-driver %s 2>&1 | FileCheck %s --implicit-check-not=error: --implicit-check-not=NamedExpression --implicit-check-not="Cannot cast implicitly"

control C(inout bit<8> a, inout bit<16> w, inout bool b) {
    apply {
        a = (bit<8>)a[2147483648:0];
// CHECK-DAG: bound-and-width-messages.p4([[# @LINE-1]]): {{.*}}error: 2147483648: bit index too large
        a = (bit<8>)a[3:4294967296];
// CHECK-DAG: bound-and-width-messages.p4([[# @LINE-1]]): {{.*}}error: 4294967296: bit index too large
        a = (bit<8>)a[1:2];
// CHECK-DAG: bound-and-width-messages.p4([[# @LINE-1]]): {{.*}}error: LSB index 2 greater than MSB index 1
        a = (bit<8>)a[3000:0];
// CHECK-DAG: bound-and-width-messages.p4([[# @LINE-1]]): {{.*}}error: Bit index 3000 greater than width 8
        a = (bit<8>)a[0 +: 2147483648];
// CHECK-DAG: bound-and-width-messages.p4([[# @LINE-1]]): {{.*}}error: 2147483648: width too large
        a = (bit<8>)(8w1[0 +: 3000]);
// CHECK-DAG: bound-and-width-messages.p4([[# @LINE-1]]): {{.*}}error: bit<3000>: Compiler only supports widths up to 2048
        a = (bit<8>)(8w1 ++ 2041w0);
// CHECK-DAG: bound-and-width-messages.p4([[# @LINE-1]]): {{.*}}error: bit<2049>: Compiler only supports widths up to 2048
        a = (bit<8>)(a[7:0] ++ (bit<2041>)0);
// CHECK-DAG: bound-and-width-messages.p4([[# @LINE-1]]): {{.*}}error: bit<2049>: Compiler only supports widths up to 2048
        bit<3000> wide = 0;
// CHECK-DAG: bound-and-width-messages.p4([[# @LINE-1]]): {{.*}}error: bit<3000>: Compiler only supports widths up to 2048
        tuple<bit<8>, bool> t = { 1, true };
        b = t == { w, true };
// CHECK-DAG: bound-and-width-messages.p4([[# @LINE-1]]): {{.*}}error: 't' with type 'tuple<bit<8>, bool>' cannot be compared to '{ w, true }' with type 'tuple<bit<16>, bool>'
        b = t == { a, true };
        b = { f = 1 } == { f = 2 };
// CHECK-DAG: bound-and-width-messages.p4([[# @LINE-1]]): {{.*}}error: { f = 1 } == { f = 2 }: cannot compare structure-valued expressions with unknown types
    }
}
