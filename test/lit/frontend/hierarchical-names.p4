// REQUIRES: p4include
// Near the end of the front end, relative control-plane names inside
// controls and parsers take the names of the blocks around them; absolute
// names, names outside every block, table properties and parameters keep
// theirs.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-toy --excludeFrontendPasses RemoveAllUnusedDeclarations,WarnAboutUnusedDeclarations,RemoveRedundantParsers -O0 --top4 FrontEndLast --dump %t %s
// RUN: FileCheck %s --input-file %t/hierarchical-names-0001-FrontEnd_*_FrontEndLast.p4
#include <core.p4>

@name("top") action a() {}
// CHECK: @name("top") action a() {

@name("other") control ctl(@name("p") inout bit<8> x) {
// CHECK: @name("ctl.other") control ctl(@name("p") inout bit<8> x) {
    @name("t") table t {
        key = { x : exact @name("k"); }
        actions = { a; }
    }
// CHECK:      @name("ctl.t") table t_0 {
// CHECK-NEXT:   key = {
// CHECK-NEXT:     x: exact @name("k");
    @name(".abs") table u {
        actions = { a; }
    }
// CHECK: @name(".abs") table u_0 {
    @name("b") @hidden action b(@name("q") bit<8> v) {}
// CHECK: @name("ctl.b") @hidden action b_0(@name("q") bit<8> v{{(_0)?}}) {
    apply {}
}

parser prs(packet_in p) {
    @name("s") state start { transition accept; }
// CHECK: @name("prs.s") state start {
}

package Main();
Main() main;
