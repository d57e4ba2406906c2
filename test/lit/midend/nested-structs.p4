// REQUIRES: p4include
// A local of a nested struct type becomes one variable per leaf, named by
// the path to the leaf; accesses to leaves become the leaf variables, whole
// sub-structs read as struct expressions over them. Annotations other than
// the name go to every leaf. An extern call with an out argument of nested
// struct type is refused.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-toy --excludeFrontendPasses SimplifyDefUse,UniqueNames --top4 "MidEnd_.*_NestedStructs" --dump %t %s
// RUN: FileCheck %s --input-file %t/nested-structs-0001-P4::VESKA::PnaNicMidEnd_*_NestedStructs.p4
// RUN: %not %qzm-pna --excludeFrontendPasses SimplifyDefUse,UniqueNames -DOUT %s 2>&1 | FileCheck --check-prefix=OUT %s
// OUT: error: fill(s): extern functions with 'out' nested struct argument (value) not supported
#include <core.p4>
header H { bit<8> f; }
struct In { bit<8> x; H h; }
struct S { bit<8> a; In i; bit<4> b; }
extern void take(in In value);
extern void fill(out S value);

// CHECK-NOT:   @name
// CHECK-LABEL: control C(
// CHECK-NEXT:      @hidden bit<8> s_a;
// CHECK-NEXT:      @hidden bit<8> s_i_x;
// CHECK-NEXT:      @hidden H s_i_h;
// CHECK-NEXT:      @hidden bit<4> s_b;
// CHECK-NEXT:      apply {
// CHECK-NEXT:          s_i_h.setInvalid();
// CHECK-NEXT:          s_i_h = o;
// CHECK-NEXT:          s_i_x = r;
// CHECK-NEXT:          s_a = s_i_h.f;
// CHECK-NEXT:          if (s_i_h.isValid()) {
// CHECK-NEXT:              take((In){x = s_i_x,h = s_i_h});
// CHECK-NEXT:          }
// CHECK-NEXT:          r = s_a + s_i_x;
control C(inout bit<8> r, inout H o) {
    @hidden S s;
    apply {
        s.i.h = o;
        s.i.x = r;
        s.a = s.i.h.f;
        if (s.i.h.isValid()) {
            take(s.i);
        }
        r = s.a + s.i.x;
#ifdef OUT
        fill(s);
#endif
    }
}
control CT(inout bit<8> r, inout H o);
package Top(CT c);
Top(C()) main;
