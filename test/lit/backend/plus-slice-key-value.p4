// REQUIRES: p4include, pna-backend
// A value taken by a plus-slice whose base is known only at run time (a
// field, a slice of one) is not copied into the key of a table applied
// after it: the key stays the field it was written to, and the action that
// writes the field reads the bits through a shift. A base known at compile
// time is a plain slice, which the key takes under a mask.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s
// RUN: %veska-json-check %t/out.json
// RUN: FileCheck %s < %t/out.json
#include <core.p4>
#include <pna.p4>
header eth_t { bit<48> dst; bit<48> src; bit<16> type; }
struct H { eth_t eth; }
struct M { bit<8> m; bit<8> n; bit<8> c; bit<16> w; }
parser P(packet_in pkt, out H hdr, inout M meta, in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.eth); transition accept; }
}
control C(inout H hdr, inout M meta, in pna_main_input_metadata_t istd, inout pna_main_output_metadata_t ostd) {
    action a(bit<8> v) { meta.m = v; }
    action b() { meta.m = 2; }
    table t { key = { meta.m : ternary; meta.n : exact; meta.c : exact; meta.w : exact @name("w"); }
        actions = { a; b; @defaultonly NoAction; }
        entries = { priority = 10 : (1 &&& 0xff, 2, 3, 4) : a(1); } size = 64; const default_action = NoAction(); }
    apply {
        meta.m = meta.w[7:0] ++ meta.w[15:8] == 0 ? 8w1 : 8w2;
        meta.m = (bit<8>)meta.w[meta.m[2:0] +: 8];
        meta.n = meta.w[(bit<3>)hdr.eth.type +: 8];
        meta.c = meta.w[4 +: 8];
        switch (t.apply().action_run) { a: b: { meta.m = 5; } default: { } }
    }
}
control D(packet_out pkt, inout H hdr, in M meta, in pna_main_output_metadata_t ostd) { apply { pkt.emit(hdr.eth); } }
PNA_NIC(P(), C(), D()) main;
// CHECK: "name" : "C.t",
// CHECK: "key" : [
// CHECK-NEXT: {
// CHECK-NEXT: "match_type" : "ternary",
// CHECK-NEXT: "name" : "meta.m",
// CHECK-NEXT: "target" : ["scalars", "M.m"],
// CHECK-NEXT: "mask" : null
// CHECK-NEXT: },
// CHECK-NEXT: {
// CHECK-NEXT: "match_type" : "exact",
// CHECK-NEXT: "name" : "meta.n",
// CHECK-NEXT: "target" : ["scalars", "M.n"],
// CHECK-NEXT: "mask" : null
// CHECK-NEXT: },
// CHECK-NEXT: {
// CHECK-NEXT: "match_type" : "exact",
// CHECK-NEXT: "name" : "meta.c",
// CHECK-NEXT: "target" : ["scalars", "M.w"],
// CHECK-NEXT: "mask" : "0x0ff0"
