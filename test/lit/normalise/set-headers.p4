// REQUIRES: p4include
// Assigning a list or struct expression to a header makes it valid: with
// optimisation on, a setValid() call goes before the assignment, for the
// header itself, for a stack element, and for headers inside a struct given
// as nested expressions, in the order of the struct's fields. Assignments of
// a header, of a bit string or of a struct whose header part is a header leave
// the assignment alone.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-toy --excludeFrontendPasses RemoveAllUnusedDeclarations,WarnAboutUnusedDeclarations,RemoveRedundantParsers,UniqueNames,SimplifyDefUse --top4 DoSetHeaders --dump %t %s
// RUN: FileCheck %s --input-file %t/set-headers-0001-SetHeaders_1_DoSetHeaders.p4
#include <core.p4>
header h_t { bit<8> a; bit<8> b; }
struct two_t { h_t x; h_t y; }
struct outer_t { two_t t; bit<8> n; }
control C(inout h_t h, inout h_t[2] st, inout two_t two, inout outer_t o, inout bit<8> v) {
    apply {
        h = { 1, 2 };
        h = { b = 2, a = 1 };
        h = st[0];
        st[1] = { 3, 4 };
        two = { y = { 5, 6 }, x = { 7, 8 } };
        two = { x = h, y = h };
        o = { { { 1, 2 }, h }, 9 };
        v = 3;
    }
}
control Ct(inout h_t h, inout h_t[2] st, inout two_t two, inout outer_t o, inout bit<8> v);
package Pk(Ct c);
Pk(C()) main;
// CHECK-LABEL: apply {
// CHECK-NEXT:    {
// CHECK-NEXT:      h.setValid();
// CHECK-NEXT:      h = (h_t){a = {{.*}}1,{{ ?}}b = {{.*}}2};
// CHECK-NEXT:    }
// CHECK-NEXT:    {
// CHECK-NEXT:      h.setValid();
// CHECK-NEXT:      h = (h_t){{.*}}b = {{.*}}2,{{ ?}}a = {{.*}}1};
// CHECK-NEXT:    }
// CHECK-NEXT:    h = st[0];
// CHECK-NEXT:    {
// CHECK-NEXT:      st[1].setValid();
// CHECK-NEXT:      st[1] = {{.*}};
// CHECK-NEXT:    }
// CHECK-NEXT:    {
// CHECK-NEXT:      two.x.setValid();
// CHECK-NEXT:      two.y.setValid();
// CHECK-NEXT:      two = {{.*}};
// CHECK-NEXT:    }
// CHECK-NEXT:    two = (two_t){x = h,{{ ?}}y = h};
// CHECK-NEXT:    {
// CHECK-NEXT:      o.t.x.setValid();
// CHECK-NEXT:      o = {{.*}};
// CHECK-NEXT:    }
// CHECK-NEXT:    v = {{.*}}3;
// CHECK-NEXT:  }
