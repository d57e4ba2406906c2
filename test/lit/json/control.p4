// REQUIRES: p4include, pna-backend
// Pipeline layout: a hit test gives "__HIT__"/"__MISS__" and no
// "base_default_next", a switch on the action run names its cases first
// and the other actions after them, a conditional names its successors in
// the order of its edges, the end of the control is null.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s
// RUN: sed -E 's#"filename" : "[^"]*/#"filename" : "#' %t/out.json | FileCheck %s
#include <core.p4>
#include <pna.p4>

header h_t { bit<8> a; bit<8> b; }
struct headers_t { h_t h; }
struct meta_t { bit<8> x; }

parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}

control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    action a1() { hdr.h.b = 1; }
    action a2() { hdr.h.b = 2; }
    table hit_t { key = { hdr.h.a: exact; } actions = { a1; a2; } }
    table after_hit { key = { hdr.h.b: exact; } actions = { a1; } }
    table sw_t { key = { hdr.h.a: exact; } actions = { a1; a2; } }
    table in_case { key = { hdr.h.b: exact; } actions = { a2; } }
    table last_t { key = { hdr.h.a: exact; } actions = { a1; } }
    apply {
        if (hit_t.apply().hit) {
            after_hit.apply();
        }
        switch (sw_t.apply().action_run) {
            a2: { in_case.apply(); }
        }
        if (hdr.h.a == 7) {
            last_t.apply();
        }
    }
}

control D(packet_out pkt, inout headers_t hdr, in meta_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}

PNA_NIC(P(), C(), D()) main;

// CHECK: "pipelines" : [
// CHECK: "init_table" : "C.hit_t",
// CHECK: "name" : "C.hit_t",
// CHECK: "actions" : ["C.a1", "C.a2", "NoAction"],
// CHECK-NEXT: "base_default_next" : null,
// CHECK-NEXT: "next_tables" : {
// CHECK-NEXT: "__HIT__" : "C.after_hit",
// CHECK-NEXT: "__MISS__" : "C.sw_t"
// CHECK-NEXT: },
// CHECK: "name" : "C.after_hit",
// CHECK: "base_default_next" : "C.sw_t",
// CHECK-NEXT: "next_tables" : {
// CHECK-NEXT: "C.a1" : "C.sw_t",
// CHECK-NEXT: "NoAction" : "C.sw_t"
// CHECK-NEXT: },
// CHECK: "name" : "C.sw_t",
// CHECK: "actions" : ["C.a1", "C.a2", "NoAction"],
// CHECK-NEXT: "base_default_next" : "node_6",
// CHECK-NEXT: "next_tables" : {
// CHECK-NEXT: "C.a2" : "C.in_case",
// CHECK-NEXT: "C.a1" : "node_6",
// CHECK-NEXT: "NoAction" : "node_6"
// CHECK-NEXT: },
// CHECK: "name" : "C.in_case",
// CHECK: "base_default_next" : "node_6",
// CHECK-NEXT: "next_tables" : {
// CHECK-NEXT: "C.a2" : "node_6",
// CHECK-NEXT: "NoAction" : "node_6"
// CHECK-NEXT: },
// CHECK: "name" : "C.last_t",
// CHECK: "base_default_next" : null,
// CHECK-NEXT: "next_tables" : {
// CHECK-NEXT: "C.a1" : null,
// CHECK-NEXT: "NoAction" : null
// CHECK-NEXT: },
// CHECK-NEXT: "default_entry" : {
// CHECK-NEXT: "action_id" : 4,
// CHECK-NEXT: "action_const" : false,
// CHECK-NEXT: "action_data" : [],
// CHECK-NEXT: "action_entry_const" : false
// CHECK-NEXT: }
// CHECK-NEXT: }
// CHECK-NEXT: ],
// CHECK-NEXT: "action_profiles" : [],
// CHECK-NEXT: "conditionals" : [
// CHECK-NEXT: {
// CHECK-NEXT: "name" : "node_6",
// CHECK-NEXT: "id" : 0,
// CHECK-NEXT: "source_info" : {
// CHECK-NEXT: "filename" : "control.p4",
// CHECK-NEXT: "line" : 37,
// CHECK-NEXT: "column" : 12,
// CHECK-NEXT: "source_fragment" : "hdr.h.a == 7"
// CHECK-NEXT: },
// CHECK-NEXT: "expression" : {
// CHECK-NEXT: "type" : "expression",
// CHECK-NEXT: "value" : {
// CHECK-NEXT: "op" : "==",
// CHECK-NEXT: "left" : {
// CHECK-NEXT: "type" : "field",
// CHECK-NEXT: "value" : ["h", "a"]
// CHECK-NEXT: },
// CHECK-NEXT: "right" : {
// CHECK-NEXT: "type" : "hexstr",
// CHECK-NEXT: "value" : "0x07"
// CHECK-NEXT: }
// CHECK-NEXT: }
// CHECK-NEXT: },
// CHECK-NEXT: "false_next" : null,
// CHECK-NEXT: "true_next" : "C.last_t"
// CHECK-NEXT: }
// CHECK-NEXT: ]
// CHECK-NEXT: }
// CHECK-NEXT: ],
// CHECK-NEXT: "checksums" : [],
