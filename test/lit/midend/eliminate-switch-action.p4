// REQUIRES: p4include
// The target cannot switch inside an action: an error quoting the switch
// by its head as written (not by the compiler's name for the statement,
// nor, in a function copied into the action, by the argument put in for
// its parameter or the conditional its value became), which stays as it is;
// a bracket in a comment of the head does not end it.
// RUN: %not %qzm-pna %s 2>&1 | FileCheck %s --implicit-check-not=error:
// RUN: %not %qzm-pna -DINLINED %s 2>&1 | FileCheck --check-prefix=INLINED %s --implicit-check-not=error:
#include <core.p4>
#ifdef INLINED
bit<8> f(in bit<8> v) {
    bit<8> r = v + 1;
    if (v == 3) { r = 9; }
    switch (r) {
// INLINED: eliminate-switch-action.p4([[# @LINE-1]]): error: switch (r): switch statements not supported in actions on this target
// INLINED-NEXT: {{^}}    switch (r) {
        1: { r = 5; }
    }
    return r;
}
bit<8> g(in bit<8> w) {
    bit<8> q = 0;
    switch (w) {
// INLINED: eliminate-switch-action.p4([[# @LINE-1]]): error: switch (w): switch statements not supported in actions on this target
        2: { q = 1; }
    }
    return q;
}
bit<8> h(in bit<8> w) {
    bit<8> q = 0;
    switch (w /* (w) */ + 1 /* ) */) {
// INLINED: eliminate-switch-action.p4([[# @LINE-1]]): error: switch (w /* (w) */ + 1 /* ) */): switch statements not supported in actions on this target
        2: { q = 1; }
    }
    return q;
}
#endif
control C(inout bit<8> x, inout bit<8> a) {
    action act() {
        a = x;
#ifdef INLINED
        a = f(x) + g(a + x) + h(x);
#else
        switch (x) {
// CHECK: eliminate-switch-action.p4([[# @LINE-1]]): error: switch (x): switch statements not supported in actions on this target
            1: { a = x; }
        }
#endif
    }
    apply { act(); }
}
control CT(inout bit<8> x, inout bit<8> a);
package Top(CT c);
Top(C()) main;
