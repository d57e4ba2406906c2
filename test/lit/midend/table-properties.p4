// REQUIRES: p4include
// Table properties the target does not know are warned about, one warning
// each, with the property; the PNA names and the language's own pass (the
// priority properties too, which the front end reads), and
// so do properties under @noWarn("ignore-prop"). "--Werror" makes the
// warning an error.
// RUN: %qzm-toy %s 2>&1 | FileCheck %s --implicit-check-not=warning:
// CHECK: table-properties.p4(31): [--Wwarn=ignore-prop] warning: Unknown table property: implementation
// CHECK: table-properties.p4(32): [--Wwarn=ignore-prop] warning: Unknown table property: counters
// CHECK: table-properties.p4(33): [--Wwarn=ignore-prop] warning: Unknown table property: Size
// RUN: %not %qzm-pna --Werror=ignore-prop %s 2>&1 | FileCheck --check-prefix=ERR %s
// ERR: table-properties.p4(31): [--Werror=ignore-prop] error: Unknown table property: implementation
#include <core.p4>
control C(inout bit<8> x) {
    action a() { x = x; }
    table known {
        key = { x : exact; }
        actions = { a; }
        default_action = a;
        size = 16;
        pna_implementation = 1;
        pna_direct_counter = 2;
        pna_direct_meter = 3;
        pna_idle_timeout = 4;
        largest_priority_wins = false;
        priority_delta = 10;
        entries = { 1 : a(); }
    }
    table unknown {
        actions = { a; }
        implementation = 1;
        counters = 2;
        Size = 3;
    }
    @noWarn("ignore-prop")
    table silenced {
        actions = { a; }
        support_timeout = true;
    }
    apply { known.apply(); unknown.apply(); silenced.apply(); }
}
control CT(inout bit<8> x);
package Top(CT c);
Top(C()) main;
