// REQUIRES: p4include
// A case of a switch on a table's action_run runs after one of its own
// actions only: what those actions write is set in it, and a header they
// make valid is valid there; the default case runs after one of the actions
// no other label names. A case whose actions do not all write, or a default
// case that covers one that does not, still warns.
// RUN: %qzm-toy %s 2>&1 | FileCheck --implicit-check-not=warning: %s
#include <core.p4>
header h_t { bit<8> f; }
extern void use(in bit<8> x);
control C(inout h_t h, in bit<8> k) {
    bit<8> x;
    action set() { h.setValid(); h.f = 1; x = 2; }
    action also() { h.setValid(); x = 3; }
    action skip() { }
    table t {
        key = { k : exact; }
        actions = { set; also; skip; }
        default_action = skip();
    }
    apply {
        h.setInvalid();
        switch (t.apply().action_run) {
            set: { use(h.f); use(x); }
            default: { }
        }
        h.setInvalid();
        // Labels sharing one statement: each of their actions writes.
        switch (t.apply().action_run) {
            set:
            also: { use(h.f); use(x); }
            skip: { }
        }
        h.setInvalid();
        // The default case follows "set" or "also" here (a table without a
        // default action of its own would also run NoAction).
        switch (t.apply().action_run) {
            skip: { }
            default: { use(h.f); use(x); }
        }
        h.setInvalid();
        switch (t.apply().action_run) {
            set:
            skip: {
                // CHECK: def-use-action-run-cases.p4([[@LINE+1]]): [--Wwarn=invalid-header] warning: accessing a field of a potentially invalid header h
                use(h.f);
            }
            default: { }
        }
        h.setInvalid();
        switch (t.apply().action_run) {
            set: { }
            default: {
                // CHECK: def-use-action-run-cases.p4([[@LINE+1]]): [--Wwarn=invalid-header] warning: accessing a field of a potentially invalid header h
                use(h.f);
            }
        }
    }
}
control D(in bit<8> k) {
    bit<8> y;
    action put() { y = 1; }
    action none() { }
    table u {
        key = { k : exact; }
        actions = { put; none; }
    }
    apply {
        switch (u.apply().action_run) {
            none: {
                // CHECK: def-use-action-run-cases.p4([[@LINE+1]]): [--Wwarn=uninitialized-use] warning: y may be uninitialized
                use(y);
            }
            put: { use(y); }
        }
    }
}
control Ct(inout h_t h, in bit<8> k);
control Dt(in bit<8> k);
package Pk(Ct c, Dt d);
Pk(C(), D()) main;
