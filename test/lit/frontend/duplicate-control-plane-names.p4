// REQUIRES: p4include
// With P4Runtime output asked for, two actions of one fully qualified
// control-plane name are reported, each later one against the first.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %not %qzm-pna --excludeFrontendPasses RemoveAllUnusedDeclarations,WarnAboutUnusedDeclarations,RemoveRedundantParsers -O0 --p4runtime-files %t/p4info.txt %s 2>&1 | FileCheck --implicit-check-not=error: %s
// Without it the check does not run.
// RUN: %qzm-toy --excludeFrontendPasses RemoveAllUnusedDeclarations,WarnAboutUnusedDeclarations,RemoveRedundantParsers -O0 %s 2>&1 | FileCheck --allow-empty --check-prefix=QUIET %s
// QUIET-NOT: {{.}}
// RUN: %qzm-pna --excludeFrontendPasses RemoveAllUnusedDeclarations,WarnAboutUnusedDeclarations,RemoveRedundantParsers -O0 --p4runtime-files %t/p4info.txt --listFrontendPasses 2>&1 | FileCheck --check-prefix=LIST %s
// LIST: MoveConstructors
// LIST-NEXT: RemoveAllUnusedDeclarations
// LIST-NEXT: RemoveRedundantParsers
// LIST-NEXT: P4::ClearTypeMap
// LIST-NEXT: EvaluatorPass
// LIST-NEXT: DuplicateActionControlPlaneNameCheck
// LIST: HierarchicalNames
#include <core.p4>

action a() {}
// CHECK: duplicate-control-plane-names.p4([[@LINE+1]]): [--Werror=duplicate] error: a: conflicting control plane name: a
@name("a") action b() {}
control ctl1() {
    @name("x") action x() {}
// CHECK: duplicate-control-plane-names.p4([[@LINE+1]]): [--Werror=duplicate] error: .a: conflicting control plane name: a
    @name(".a") action y() {}
    apply {}
}
control ctl2() {
    @name("x") action x() {}
    apply {}
}

package Main();
Main() main;
