// Casts of initializers and of the invalid value to aggregate types.
// RUN: %not %typecheck-driver %s 2>&1 | FileCheck %s
header H { bit<8> f; bit<8> g; }
header_union U { H h; }
struct S { bit<8> f; }
control C(inout H h, inout S s, inout U u, inout H[2] st, inout bit<8> x) {
    apply {
        h = (H){ f = 1, g = 2 };
        s = (S){ f = 3 };
        h = (H){#};
        u = (U){#};
        bool b = ((H){#}).isValid();
        s = (S){#};
// CHECK-DAG: casts.p4([[# @LINE-1]]): {{.*}}error: {{.*}}: 'invalid' expression type `struct S` must be a header or header union
        st = (H[2])x;
// CHECK-DAG: casts.p4([[# @LINE-1]]): {{.*}}error: {{.*}}: casts to header stack not supported
    }
}
// CHECK: 2 errors encountered
