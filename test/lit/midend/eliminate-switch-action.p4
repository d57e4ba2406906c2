// REQUIRES: p4include
// The target cannot switch inside an action: an error quoting the switch
// by its head (not by the compiler's name for the statement),
// which stays as it is.
// RUN: %not %qzm-pna %s 2>&1 | FileCheck %s --implicit-check-not=error:
// CHECK: eliminate-switch-action.p4(11): error: switch (x): switch statements not supported in actions on this target
#include <core.p4>
control C(inout bit<8> x, inout bit<8> a) {
    action act() {
        a = x;
        switch (x) {
            1: { a = x; }
        }
    }
    apply { act(); }
}
control CT(inout bit<8> x, inout bit<8> a);
package Top(CT c);
Top(C()) main;
