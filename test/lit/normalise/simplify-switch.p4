// REQUIRES: p4include
// A switch on a compile-time constant becomes the statement of the case the
// constant selects (a label without statement falls through to the next
// one), or nothing when no case matches; enum members and serializable enum
// members compare by member. A switch on a name, on a run-time value or on a
// constant it cannot compare (an error member) stays.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-toy --excludeFrontendPasses RemoveAllUnusedDeclarations,WarnAboutUnusedDeclarations,RemoveRedundantParsers,UniqueNames,SimplifyDefUse --top4 DoSimplifySwitch --dump %t %s
// RUN: FileCheck %s --input-file %t/simplify-switch-0001-SimplifySwitch_1_DoSimplifySwitch.p4
#include <core.p4>
enum E { A, B, C }
enum bit<8> S { X = 1, Y = 2 }
extern void mark(in bit<8> v);
control C(inout bit<8> v) {
    apply {
        switch (E.B) {
            E.A: { mark(1); }
            E.B:
            E.C: { mark(23); }
            default: { mark(0); }
        }
        switch (E.B) {
            E.A: { mark(10); }
            E.B: { mark(11); }
        }
        switch (S.Y) {
            S.X: { mark(20); }
            S.Y: { mark(21); }
        }
        switch (E.C) {
            E.A: { mark(30); }
        }
        switch (v) {
            1: { mark(40); }
        }
        switch (error.NoError) {
            error.NoError: { mark(50); }
        }
    }
}
control Ct(inout bit<8> v);
package Pk(Ct c);
Pk(C()) main;
// CHECK-LABEL: apply {
// CHECK-NEXT:    {
// CHECK-NEXT:      mark({{.*}}23);
// CHECK-NEXT:    }
// CHECK-NEXT:    {
// CHECK-NEXT:      mark({{.*}}11);
// CHECK-NEXT:    }
// CHECK-NEXT:    {
// CHECK-NEXT:      mark({{.*}}21);
// CHECK-NEXT:    }
// CHECK-NEXT:    ;
// CHECK-NEXT:    switch (v) {
// CHECK:         switch (error.NoError) {
