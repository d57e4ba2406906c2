// REQUIRES: p4include
// Unused locals are found however deep they stand: in nested blocks under
// ifs and switch arms, in actions and in parser states. A local read only
// deep inside an expression is used; one whose initializer calls something
// is reported but stays for the call.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-toy --top4 FrontEndLast --dump %t %s 2>&1 | FileCheck --check-prefix=WARN --implicit-check-not=warning: %s
// RUN: FileCheck %s --input-file %t/unused-nested-locals-0001-FrontEnd_*_FrontEndLast.p4
#include <core.p4>
extern bit<8> pick(in bit<8> v);
parser Prs(packet_in p, inout bit<8> x);
control C(inout bit<8> x);
package Pkg(Prs prs, C c);
parser ImplP(packet_in p, inout bit<8> x) {
    state start {
        bit<8> inState;
// WARN: unused-nested-locals.p4([[@LINE-1]]): [--Wwarn=unused] warning: 'inState' is unused
        bit<8> readInSelect = x;
        transition select(readInSelect + 1) {
            0: accept;
            default: reject;
        }
    }
}
control Impl(inout bit<8> x) {
    action a() {
        bit<8> inAction;
// WARN: unused-nested-locals.p4([[@LINE-1]]): [--Wwarn=unused] warning: 'inAction' is unused
        x = 1;
    }
    table t {
        key = { x : exact; }
        actions = { a; }
    }
    apply {
        bit<8> deepRead = 3;
        if (x == 0) {
            {
                bit<8> inBlock;
// WARN: unused-nested-locals.p4([[@LINE-1]]): [--Wwarn=unused] warning: 'inBlock' is unused
                x = (bit<8>)(((bit<16>)(x + deepRead)) |+| 16w1);
            }
        } else {
            switch (t.apply().action_run) {
                a: {
                    bit<8> inArm;
// WARN: unused-nested-locals.p4([[@LINE-1]]): [--Wwarn=unused] warning: 'inArm' is unused
                    bit<8> called = pick(x);
// WARN: unused-nested-locals.p4([[@LINE-1]]): [--Wwarn=unused] warning: 'called' is unused
                }
            }
        }
    }
}
Pkg(ImplP(), Impl()) main;
// CHECK-LABEL: parser ImplP
// CHECK-NOT:     inState
// CHECK:         readInSelect
// CHECK-LABEL: control Impl
// CHECK-NOT:     inAction
// CHECK-NOT:     inBlock
// CHECK:         deepRead
// CHECK-NOT:     inArm
// CHECK:         pick(x)
// CHECK:       Pkg(ImplP(), Impl()) main;
