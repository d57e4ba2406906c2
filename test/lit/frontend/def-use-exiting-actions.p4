// REQUIRES: p4include
// An action that ends in exit on every path brings nothing to what follows
// its table: a value that every other action of the table writes is set
// after the table. An action that neither exits nor writes, or the NoAction
// a table without a default action runs on a miss, still leaves it unset.
// Tables after one whose every action exits are dead code, analysed as
// usual (their keys stopped the compiler). Past a switch on action_run that
// no case of ran, one of the actions no label names ran: an exiting one
// brings nothing there, nor to a default case.
// RUN: %qzm-toy %s 2>&1 | FileCheck --implicit-check-not=warning: %s
#include <core.p4>
extern void use(in bit<8> x);
control C(inout bit<8> h, in bit<8> k) {
    bit<8> x;
    action stop() { exit; }
    action stop_counting() { h = h + 1; exit; }
    action set() { x = 2; }
    table t {
        key = { k : exact; }
        actions = { stop; set; stop_counting; }
        default_action = stop();
    }
    apply {
        t.apply();
        use(x);
    }
}
control S(in bit<8> k) {
    bit<8> x;
    action stop() { exit; }
    action set() { x = 2; }
    table t {
        key = { k : exact; }
        actions = { stop; set; }
        default_action = stop();
    }
    apply {
        switch (t.apply().action_run) {
            set: { use(x); }
            default: { }
        }
        use(x);
    }
}
control W(in bit<8> k) {
    bit<8> x;
    bit<8> y;
    action stop() { exit; }
    action set() { x = 2; y = 3; }
    action skip() { }
    table t {
        key = { k : exact; }
        actions = { stop; set; }
    }
    table u {
        key = { k : exact; }
        actions = { stop; set; skip; }
        default_action = stop();
    }
    apply {
        t.apply();
        // CHECK: def-use-exiting-actions.p4([[@LINE+1]]): [--Wwarn=uninitialized-use] warning: x may be uninitialized
        use(x);
        u.apply();
        // CHECK: def-use-exiting-actions.p4([[@LINE+1]]): [--Wwarn=uninitialized-use] warning: y may be uninitialized
        use(y);
    }
}
control X(in bit<8> k) {
    action stop() { exit; }
    table t {
        key = { k : exact; }
        actions = { stop; }
        default_action = stop();
    }
    table u {
        key = { k : exact; }
        actions = { NoAction; }
    }
    apply {
        t.apply();
        u.apply();
        if (u.apply().hit) { use(k); }
        switch (u.apply().action_run) { NoAction: { use(k); } }
    }
}
control Sw(in bit<8> k) {
    bit<8> x;
    bit<8> y;
    bit<8> z;
    action stop() { exit; }
    action set() { x = 2; y = 2; z = 2; }
    action skip() { }
    table t {
        key = { k : exact; }
        actions = { stop; set; skip; }
        default_action = stop();
    }
    apply {
        switch (t.apply().action_run) { skip: { x = 1; } }
        use(x);
        switch (t.apply().action_run) {
            skip: { y = 3; }
            default: { use(y); }
        }
        switch (t.apply().action_run) { stop: { } }
        // CHECK: def-use-exiting-actions.p4([[@LINE+1]]): [--Wwarn=uninitialized-use] warning: z may be uninitialized
        use(z);
    }
}
control Ct(inout bit<8> h, in bit<8> k);
control St(in bit<8> k);
package Pk(Ct c, St s, St w, St x, St sw);
Pk(C(), S(), W(), X(), Sw()) main;
