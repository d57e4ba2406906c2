// REQUIRES: p4include
// Tuple types become generated structs with the fields f0, f1, ...: each
// struct is declared before the top-level declaration whose walk made it,
// whatever its kind, so no use comes before its declaration; constant
// indexes become field accesses. The program then goes through the rest of
// the mid end.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-toy --excludeFrontendPasses SideEffectOrdering,P4::PassRepeated,SpecializeAll --excludeFrontendPasses SimplifyDefUse,UniqueNames,RemoveAllUnusedDeclarations,WarnAboutUnusedDeclarations --top4 "MidEnd_.*_EliminateTuples,MidEndLast" --dump %t %s
// RUN: FileCheck %s --input-file %t/tuples-0001-P4::VESKA::PnaNicMidEnd_*_EliminateTuples.p4
// RUN: ls %t | FileCheck --check-prefix=END %s
// END: MidEndLast.p4
#include <core.p4>

// CHECK-NOT:   tuple<
// A constant is no type declaration: its tuple's struct goes before it.
// CHECK:       struct tuple_0 {
// CHECK-NEXT:      bit<4> f0;
// CHECK-NEXT:      bit<4> f1;
// CHECK-NEXT:  }
// CHECK-EMPTY:
// CHECK-NEXT:  const tuple_0 first = (tuple_0){f0 = 4w1,f1 = 4w2};
const tuple<bit<4>, bit<4>> first = { 1, 2 };

// CHECK-NEXT:  struct tuple_1 {
// CHECK-NEXT:      bit<8> f0;
// CHECK-NEXT:      bool   f1;
// CHECK-NEXT:  }
// CHECK-EMPTY:
// CHECK-NEXT:  control C(
// CHECK:           tuple_1 t;
// CHECK:           t = (tuple_1){f0 = 8w1,f1 = true};
// CHECK-NEXT:      x = t.f0;
control C(inout bit<8> x, inout bit<4> y, in bit<4> i) {
    apply {
        tuple<bit<8>, bool> t = { 1, true };
        x = t[0];
        y = first[1];
    }
}

control CT(inout bit<8> x, inout bit<4> y, in bit<4> i);
package Top(CT c);
Top(C()) main;
