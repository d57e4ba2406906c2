// REQUIRES: p4include
// A hidden table is left out of P4Info, and so are its entries: the entries
// file names only tables the control plane knows. The mid end turns a
// switch on a value into a hidden table with constant entries; a program
// read back from IR JSON gets the same entries as its source.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna --p4runtime-files %t/p.txtpb --p4runtime-entries-files %t/e.txtpb --toJSON %t/ir.json %s
// RUN: cat %t/p.txtpb %t/e.txtpb | FileCheck %s
// RUN: %qzm-pna --fromJSON %t/ir.json --p4runtime-files %t/p2.txtpb --p4runtime-entries-files %t/e2.txtpb
// RUN: diff %t/e.txtpb %t/e2.txtpb
// RUN: cat %t/p2.txtpb %t/e2.txtpb | FileCheck %s
#include <core.p4>
#include <pna.p4>

header eth_h { bit<48> dst; bit<48> src; bit<16> type; }
struct headers_t { eth_h eth; }
struct meta_t { }

parser P(packet_in pkt, out headers_t h, inout meta_t m,
         in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(h.eth); transition accept; }
}
control C(inout headers_t h, inout meta_t m, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    action set(bit<16> t) { h.eth.type = t; }
    action nop() {}
    @hidden table internal_t {
        key = { h.eth.type : exact; }
        actions = { set; nop; }
        const entries = { 0x0800 : set(0x86dd); }
        default_action = nop;
    }
    table visible_t {
        key = { h.eth.dst : exact; }
        actions = { set; nop; }
        const entries = { 1 : set(2); }
        default_action = nop;
    }
    apply {
        internal_t.apply();
        visible_t.apply();
        switch (h.eth.src[7:0]) {
            1: { h.eth.src = 7; }
            2: { h.eth.dst = 7; }
        }
    }
}
control D(packet_out pkt, inout headers_t h, in meta_t m, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(h.eth); }
}
PNA_NIC(P(), C(), D()) main;

// CHECK: tables {
// CHECK-NEXT: preamble {
// CHECK-NEXT: id: [[VISIBLE:[0-9]+]]
// CHECK-NEXT: name: "C.visible_t"
// CHECK-NOT: tables {

// The one entry is that of the visible table.
// CHECK: updates {
// CHECK-NEXT: type: INSERT
// CHECK-NEXT: entity {
// CHECK-NEXT: table_entry {
// CHECK-NEXT: table_id: [[VISIBLE]]
// CHECK: value: "\000\000\000\000\000\001"
// CHECK-NOT: updates {
