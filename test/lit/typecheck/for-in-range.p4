// REQUIRES: p4include
// A for-in loop over a range whose bounds type inference converts keeps a
// typed range: the passes after type inference read its type, and the front
// end runs to its end.
// RUN: rm -rf %t && mkdir -p %t
// The mid end rejects loops; the front end must not fail before it.
// RUN: %not %qzm-pna --top4 FrontEndLast --dump %t %s 2>&1 | FileCheck --check-prefix=DIAG %s
// RUN: FileCheck %s --input-file %t/for-in-range-0001-FrontEnd_*_FrontEndLast.p4
// DIAG-NOT: Compiler Bug
#include <core.p4>
control C(inout bit<8> x) {
    apply {
        for (bit<8> v in 1 .. 4) {
            x = x + v;
        }
    }
}
control Ct(inout bit<8> x);
package Pk(Ct c);
Pk(C()) main;
// CHECK: for ({{.*}}bit<8> v{{.*}} in {{.*}}1 .. {{.*}}4) {
