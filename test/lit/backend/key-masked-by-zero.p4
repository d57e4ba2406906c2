// REQUIRES: p4include, pna-backend
// A key field masked by a constructor argument keeps its field and mask in
// the instance whose argument is not zero; in the one whose argument is zero
// the key is read into a temporary, which holds 0. Folded after the keys
// were chosen, `h.eth.t & 0` once became the constant 0 as the key's target,
// which the NIC refuses, with no message.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -DMATCH=exact -o %t/exact.json %s 2>&1 | FileCheck --allow-empty --check-prefix=QUIET %s
// RUN: %veska-json-check %t/exact.json
// RUN: FileCheck --check-prefixes=CHECK,EXACT %s < %t/exact.json
// RUN: %qzm-pna -DMATCH=ternary -o %t/ternary.json %s 2>&1 | FileCheck --allow-empty --check-prefix=QUIET %s
// RUN: %veska-json-check %t/ternary.json
// RUN: FileCheck --check-prefixes=CHECK,TERNARY %s < %t/ternary.json
// RUN: %qzm-pna -DMATCH=lpm -DLEFT -o %t/lpm.json %s 2>&1 | FileCheck --allow-empty --check-prefix=QUIET %s
// RUN: %veska-json-check %t/lpm.json
// RUN: FileCheck --check-prefixes=CHECK,LPM %s < %t/lpm.json
// QUIET-NOT: {{error:|warning:}}
// CHECK: "name" : "C.c1.t",
// CHECK: "key" : [
// CHECK-NEXT: {
// EXACT-NEXT: "match_type" : "exact",
// TERNARY-NEXT: "match_type" : "ternary",
// LPM-NEXT: "match_type" : "lpm",
// CHECK-NEXT: "name" : "k",
// CHECK-NEXT: "target" : ["eth", "t"],
// CHECK-NEXT: "mask" : "0xff00"
// CHECK: "name" : "C.c2.t",
// CHECK: "key" : [
// CHECK-NEXT: {
// CHECK: "name" : "k",
// CHECK-NEXT: "target" : ["scalars", "key_0"],
// CHECK-NEXT: "mask" : null
#include <core.p4>
#include <pna.p4>
header eth_t { bit<48> d; bit<48> s; bit<16> t; }
struct H { eth_t eth; }
struct M { bit<8> a; bit<8> b; }
parser P(packet_in pkt, out H h, inout M m, in pna_main_parser_input_metadata_t i) {
    state start { pkt.extract(h.eth); transition accept; }
}
control Lookup(inout H h, inout bit<8> o)(bit<16> msk) {
    action set(bit<8> v) { o = v; }
    table t {
#ifdef LEFT
        key = { msk & h.eth.t : MATCH @name("k"); }
#else
        key = { h.eth.t & msk : MATCH @name("k"); }
#endif
        actions = { set; NoAction; }
        default_action = NoAction();
    }
    apply { t.apply(); }
}
control C(inout H h, inout M m, in pna_main_input_metadata_t i, inout pna_main_output_metadata_t o) {
    Lookup(0xff00) c1;
    Lookup(0) c2;
    apply { c1.apply(h, m.a); c2.apply(h, m.b); h.eth.s[7:0] = m.a; h.eth.s[15:8] = m.b; }
}
control D(packet_out pkt, inout H h, in M m, in pna_main_output_metadata_t o) { apply { pkt.emit(h.eth); } }
PNA_NIC(P(), C(), D()) main;
