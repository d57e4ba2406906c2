// REQUIRES: p4include
// Every top-level action gets an absolute control-plane name; every control
// uses its own copies, and every user of an action in a control (a table
// with its default action and the labels of a switch on it, each direct
// call) its own copy again. Then the parameters a use binds become
// variables declared beside the action, copied in at its start and out at
// its end; an action in a table keeps the parameters the control plane
// gives, and its default action loses the arguments the list bound.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-toy --excludeFrontendPasses SideEffectOrdering,P4::PassRepeated,SpecializeAll --top4 FrontEnd_.*_LocalizeAllActions,FrontEnd_.*_RemoveActionParameters --dump %t %s
// RUN: FileCheck --check-prefix=LOCAL %s --input-file %t/localize-0001-FrontEnd_*_LocalizeAllActions.p4
// RUN: FileCheck --check-prefix=PARAMS %s --input-file %t/localize-0002-FrontEnd_*_RemoveActionParameters.p4
#include <core.p4>
header H { bit<8> f; bit<8> g; }
action top() { }
@name("x") action named() { }
control C(inout H h, inout bit<8> x) {
    action local(inout bit<8> p, bit<8> d) { p = d; }
    action outp(out bit<8> o) { o = 1; }
    table t1 {
        key = { x : exact; }
        actions = { top; local(h.f); }
        default_action = local(h.f, 3);
    }
    table t2 {
        key = { x : exact; }
        actions = { top; named; local(h.g); }
        default_action = local(h.g, 1);
    }
    apply {
        switch (t1.apply().action_run) {
            top: { outp(x); }
            default: { }
        }
        t2.apply();
        outp(h.g);
    }
}
control D(inout H h, inout bit<8> x) {
    table t { key = { x : exact; } actions = { top; } }
    apply { t.apply(); }
}
control CT(inout H h, inout bit<8> x);
package Pk(CT c, CT d);
Pk(C(), D()) main;

// LOCAL-LABEL: control C(inout H h, inout bit<8> x) {
// LOCAL-NEXT:    @name(".top") action top_2() {
// LOCAL-NEXT:    }
// LOCAL-NEXT:    @name(".top") action top_3() {
// LOCAL-NEXT:    }
// LOCAL-NEXT:    @name(".x") action named_1() {
// LOCAL-NEXT:    }
// LOCAL-NEXT:    @name("local") action local(@name("p") inout bit<8> p_0, @name("d") bit<8> d_0) {
// LOCAL:         @name("local") action local_1(@name("p") inout bit<8> p_0, @name("d") bit<8> d_0) {
// LOCAL:         @name("outp") action outp(@name("o") out bit<8> o_0) {
// LOCAL:         @name("outp") action outp_1(@name("o") out bit<8> o_0) {
// LOCAL:         @name("t1") table t1_0 {
// LOCAL:             actions = {
// LOCAL-NEXT:            top_2();
// LOCAL-NEXT:            local(h.f);
// LOCAL-NEXT:        }
// LOCAL-NEXT:        default_action = local(h.f, (bit<8>)8w3);
// LOCAL:         @name("t2") table t2_0 {
// LOCAL:             actions = {
// LOCAL-NEXT:            top_3();
// LOCAL-NEXT:            named_1();
// LOCAL-NEXT:            local_1(h.g);
// LOCAL:         switch (t1_0.apply().action_run) {
// LOCAL-NEXT:        top_2: {
// LOCAL-NEXT:            outp(x);
// LOCAL:         outp_1(h.g);
// The other control has copies of its own.
// LOCAL-LABEL: control D(inout H h, inout bit<8> x) {
// LOCAL-NEXT:    @name(".top") action top_4() {

// PARAMS-LABEL: control C(inout H h, inout bit<8> x) {
// PARAMS:         @name("p") bit<8> p;
// PARAMS-NEXT:    @name("local") action local_0(@name("d") bit<8> d_1) {
// PARAMS-NEXT:        p = h.f;
// PARAMS-NEXT:        p = d_1;
// PARAMS-NEXT:        h.f = p;
// PARAMS-NEXT:    }
// PARAMS:         @name("o") bit<8> o;
// PARAMS-NEXT:    @name("outp") action outp_0() {
// PARAMS-NEXT:        o = (bit<8>)8w1;
// PARAMS-NEXT:        x = o;
// PARAMS-NEXT:    }
// PARAMS:             actions = {
// PARAMS-NEXT:            top();
// PARAMS-NEXT:            local_0();
// PARAMS-NEXT:        }
// PARAMS-NEXT:        default_action = local_0((bit<8>)8w3);
// PARAMS:                 outp_0();
// PARAMS:             outp_2();
