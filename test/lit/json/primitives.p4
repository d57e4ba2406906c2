// REQUIRES: p4include, pna-backend
// Action primitives with the mid end's predication left out, so that the
// conditionals inside actions reach the back end as jumps: a jump's keys
// are "op", "source_info", "parameters", every other primitive puts
// "parameters" before "source_info".
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna --excludeMidendPasses Predication -o %t/out.json %s
// RUN: sed -E 's#"filename" : "[^"]*/#"filename" : "#' %t/out.json | FileCheck %s
#include <core.p4>
#include <pna.p4>

header h_t { bit<8> a; bit<8> b; }
struct headers_t { h_t h; h_t g; }
struct meta_t { bit<8> x; }

parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}

control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    action only_if(bit<8> v) { if (v == 1) { hdr.h.a = 1; } }
    action if_else(bit<8> v) { if (v == 1) { hdr.h.a = 1; } else { hdr.h.a = 2; } }
    action early_exit(bit<8> v) { if (v == 2) { exit; } hdr.h.b = 3; }
    action validity() { hdr.g.setValid(); hdr.h.setInvalid(); hdr.g = hdr.h; }
    action stop() { exit; }
    table t {
        key = { hdr.h.a: exact; }
        actions = { only_if; if_else; early_exit; validity; stop; }
    }
    apply { t.apply(); }
}

control D(packet_out pkt, inout headers_t hdr, in meta_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); pkt.emit(hdr.g); }
}

PNA_NIC(P(), C(), D()) main;

// An if without else: "_jump_if_zero" on the condition (as a number) to the
// position after the branch, which is the end of the action.
// CHECK: "name" : "C.only_if",
// CHECK-NEXT: "id" : 1,
// CHECK-NEXT: "runtime_data" : [
// CHECK-NEXT: {
// CHECK-NEXT: "name" : "v",
// CHECK-NEXT: "bitwidth" : 8
// CHECK-NEXT: }
// CHECK-NEXT: ],
// CHECK-NEXT: "primitives" : [
// CHECK-NEXT: {
// CHECK-NEXT: "op" : "_jump_if_zero",
// CHECK-NEXT: "source_info" : {
// CHECK-NEXT: "filename" : "primitives.p4",
// CHECK-NEXT: "line" : 23,
// CHECK-NEXT: "column" : 31,
// CHECK-NEXT: "source_fragment" : "if"
// CHECK-NEXT: },
// CHECK-NEXT: "parameters" : [
// CHECK-NEXT: {
// CHECK-NEXT: "type" : "expression",
// CHECK-NEXT: "value" : {
// CHECK-NEXT: "type" : "expression",
// CHECK-NEXT: "value" : {
// CHECK-NEXT: "op" : "b2d",
// CHECK-NEXT: "left" : null,
// CHECK-NEXT: "right" : {
// CHECK-NEXT: "type" : "expression",
// CHECK-NEXT: "value" : {
// CHECK-NEXT: "op" : "==",
// CHECK-NEXT: "left" : {
// CHECK-NEXT: "type" : "local",
// CHECK-NEXT: "value" : 0
// CHECK-NEXT: },
// CHECK-NEXT: "right" : {
// CHECK-NEXT: "type" : "hexstr",
// CHECK-NEXT: "value" : "0x01"
// CHECK-NEXT: }
// CHECK-NEXT: }
// CHECK-NEXT: }
// CHECK-NEXT: }
// CHECK-NEXT: }
// CHECK-NEXT: },
// CHECK-NEXT: {
// CHECK-NEXT: "type" : "hexstr",
// CHECK-NEXT: "value" : "0x2"
// CHECK-NEXT: }
// CHECK-NEXT: ]
// CHECK-NEXT: },
// CHECK-NEXT: {
// CHECK-NEXT: "op" : "assign",
// CHECK-NEXT: "parameters" : [
// CHECK-NEXT: {
// CHECK-NEXT: "type" : "field",
// CHECK-NEXT: "value" : ["h", "a"]
// CHECK-NEXT: },
// CHECK-NEXT: {
// CHECK-NEXT: "type" : "hexstr",
// CHECK-NEXT: "value" : "0x01"
// CHECK-NEXT: }
// CHECK-NEXT: ],
// CHECK-NEXT: "source_info" : {
// CHECK-NEXT: "filename" : "primitives.p4",
// CHECK-NEXT: "line" : 23,
// CHECK-NEXT: "column" : 45,
// CHECK-NEXT: "source_fragment" : "hdr.h.a = 1"
// CHECK-NEXT: }
// CHECK-NEXT: }
// CHECK-NEXT: ]
// CHECK-NEXT: },
// With an else: to the else branch at 3, then a jump from the end of the
// true branch to the end at 4.
// CHECK: "name" : "C.if_else",
// CHECK: "op" : "_jump_if_zero",
// CHECK: "value" : "0x3"
// CHECK: "op" : "assign",
// CHECK: "value" : "0x01"
// CHECK: "op" : "_jump",
// CHECK-NEXT: "source_info" : {
// CHECK: "parameters" : [
// CHECK-NEXT: {
// CHECK-NEXT: "type" : "hexstr",
// CHECK-NEXT: "value" : "0x4"
// CHECK: "op" : "assign",
// CHECK: "value" : "0x02"
// CHECK: "name" : "C.early_exit",
// An exit inside a branch is followed by a jump to the end of the action;
// the mid end has moved the statement after the if into its else branch.
// CHECK: "op" : "_jump_if_zero",
// CHECK: "value" : "0x4"
// CHECK: "op" : "exit",
// CHECK-NEXT: "parameters" : [],
// CHECK: "op" : "_jump",
// CHECK: "value" : "0x5"
// CHECK: "op" : "_jump",
// CHECK: "value" : "0x5"
// CHECK: "op" : "assign",
// CHECK: "value" : "0x03"
// Header validity and a whole-header copy; an exit at the top level.
// CHECK: "name" : "C.validity",
// CHECK-NEXT: "id" : 4,
// CHECK-NEXT: "runtime_data" : [],
// CHECK-NEXT: "primitives" : [
// CHECK-NEXT: {
// CHECK-NEXT: "op" : "add_header",
// CHECK-NEXT: "parameters" : [
// CHECK-NEXT: {
// CHECK-NEXT: "type" : "header",
// CHECK-NEXT: "value" : "g"
// CHECK-NEXT: }
// CHECK-NEXT: ],
// CHECK-NEXT: "source_info" : {
// CHECK-NEXT: "filename" : "primitives.p4",
// CHECK-NEXT: "line" : 26,
// CHECK-NEXT: "column" : 24,
// CHECK-NEXT: "source_fragment" : "hdr.g.setValid()"
// CHECK-NEXT: }
// CHECK-NEXT: },
// CHECK-NEXT: {
// CHECK-NEXT: "op" : "remove_header",
// CHECK-NEXT: "parameters" : [
// CHECK-NEXT: {
// CHECK-NEXT: "type" : "header",
// CHECK-NEXT: "value" : "h"
// CHECK-NEXT: }
// CHECK-NEXT: ],
// CHECK-NEXT: "source_info" : {
// CHECK-NEXT: "filename" : "primitives.p4",
// CHECK-NEXT: "line" : 26,
// CHECK-NEXT: "column" : 42,
// CHECK-NEXT: "source_fragment" : "hdr.h.setInvalid()"
// CHECK-NEXT: }
// CHECK-NEXT: },
// CHECK-NEXT: {
// CHECK-NEXT: "op" : "assign_header",
// CHECK-NEXT: "parameters" : [
// CHECK-NEXT: {
// CHECK-NEXT: "type" : "header",
// CHECK-NEXT: "value" : "g"
// CHECK-NEXT: },
// CHECK-NEXT: {
// CHECK-NEXT: "type" : "header",
// CHECK-NEXT: "value" : "h"
// CHECK-NEXT: }
// CHECK-NEXT: ],
// CHECK-NEXT: "source_info" : {
// CHECK-NEXT: "filename" : "primitives.p4",
// CHECK-NEXT: "line" : 26,
// CHECK-NEXT: "column" : 62,
// CHECK-NEXT: "source_fragment" : "hdr.g = hdr.h"
// CHECK-NEXT: }
// CHECK-NEXT: }
// CHECK-NEXT: ]
// CHECK-NEXT: },
// CHECK-NEXT: {
// CHECK-NEXT: "name" : "C.stop",
// CHECK-NEXT: "id" : 5,
// CHECK-NEXT: "runtime_data" : [],
// CHECK-NEXT: "primitives" : [
// CHECK-NEXT: {
// CHECK-NEXT: "op" : "exit",
// CHECK-NEXT: "parameters" : [],
// CHECK-NEXT: "source_info" : {
// CHECK-NEXT: "filename" : "primitives.p4",
// CHECK-NEXT: "line" : 27,
// CHECK-NEXT: "column" : 20,
// CHECK-NEXT: "source_fragment" : "exit"
// CHECK-NEXT: }
// CHECK-NEXT: }
// CHECK-NEXT: ]
// CHECK-NEXT: }
// CHECK-NEXT: ],
