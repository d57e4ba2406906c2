// Accepted operator forms: literals take the other operand's width,
// serializable enums stand for their underlying type, signed shift amounts
// become unsigned. Only the shift by the full width warns.
// RUN: %typecheck-driver %s 2>&1 | FileCheck %s --implicit-check-not=error:

enum bit<4> E { A = 1 }
control C(inout bit<8> a, inout int<8> s, inout bool b, in E e, inout bit<4> n) {
    apply {
        a = a + 1;
        a = 1 + a;
        a = a |+| a |-| 3;
        a = a & 0xf0 | a ^ 1;
        s = s * -1;
        n = e + n;
        n = n - e;
        n = -e;
        a = ~a;
        b = !(a == 1) && b || (a < 3);
        a = a / 2 % 3;
        a = a << 8;
// CHECK: operators-ok.p4([[# @LINE-1]]): {{.*}}warning: a << 8: shifting value with 8 bits by 8
        a = a << 4s2;
        a = a >> n;
        a = b ? a : 2;
        a = b ? 2 : a;
        a = (bit<8>)(1 << 3);
    }
}
