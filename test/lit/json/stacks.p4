// REQUIRES: p4include, pna-backend
// Header stacks: the parser extracts the next element ("stack") and selects
// on a field of the last one ("stack_field"); an action pushes and pops, and
// writes a field of a constant element. A return inside a branch jumps to
// the end of the action (predication left out).
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna --excludeMidendPasses Predication -o %t/out.json %s
// RUN: sed -E 's#"filename" : "[^"]*/#"filename" : "#' %t/out.json | FileCheck %s
#include <core.p4>
#include <pna.p4>
header h_t { bit<8> a; bit<8> b; }
struct headers_t { h_t h; h_t[3] s; }
struct meta_t { bit<8> x; }
parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); pkt.extract(hdr.s.next); transition select(hdr.s.last.a) { 1: start; default: accept; } }
}
control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    action st(bit<8> v) { hdr.s.push_front(1); hdr.s.pop_front(2); if (v == 3) { return; } hdr.s[2].a = v; }
    table t { key = { hdr.h.a: exact; } actions = { st; } }
    apply { t.apply(); }
}
control D(packet_out pkt, inout headers_t hdr, in meta_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); pkt.emit(hdr.s); }
}
PNA_NIC(P(), C(), D()) main;

// CHECK: "parsers" : [
// CHECK-NEXT: {
// CHECK-NEXT: "name" : "main_parser",
// CHECK-NEXT: "id" : 0,
// CHECK-NEXT: "init_state" : "start",
// CHECK-NEXT: "parse_states" : [
// CHECK-NEXT: {
// CHECK-NEXT: "name" : "start",
// CHECK-NEXT: "id" : 0,
// CHECK-NEXT: "parser_ops" : [
// CHECK-NEXT: {
// CHECK-NEXT: "parameters" : [
// CHECK-NEXT: {
// CHECK-NEXT: "type" : "regular",
// CHECK-NEXT: "value" : "h"
// CHECK-NEXT: }
// CHECK-NEXT: ],
// CHECK-NEXT: "op" : "extract"
// CHECK-NEXT: },
// CHECK-NEXT: {
// CHECK-NEXT: "parameters" : [
// CHECK-NEXT: {
// CHECK-NEXT: "type" : "stack",
// CHECK-NEXT: "value" : "s"
// CHECK-NEXT: }
// CHECK-NEXT: ],
// CHECK-NEXT: "op" : "extract"
// CHECK-NEXT: }
// CHECK-NEXT: ],
// CHECK-NEXT: "transitions" : [
// CHECK-NEXT: {
// CHECK-NEXT: "type" : "hexstr",
// CHECK-NEXT: "value" : "0x01",
// CHECK-NEXT: "mask" : null,
// CHECK-NEXT: "next_state" : "start"
// CHECK-NEXT: },
// CHECK-NEXT: {
// CHECK-NEXT: "type" : "default",
// CHECK-NEXT: "value" : null,
// CHECK-NEXT: "mask" : null,
// CHECK-NEXT: "next_state" : null
// CHECK-NEXT: }
// CHECK-NEXT: ],
// CHECK-NEXT: "transition_key" : [
// CHECK-NEXT: {
// CHECK-NEXT: "type" : "stack_field",
// CHECK-NEXT: "value" : ["s", "a"]
// CHECK-NEXT: }
// CHECK-NEXT: ]
// CHECK-NEXT: }
// CHECK-NEXT: ]
// CHECK-NEXT: }
// CHECK-NEXT: ],
// CHECK-NEXT: "parse_vsets" : [],
// CHECK: "name" : "C.st",
// CHECK-NEXT: "id" : 1,
// CHECK-NEXT: "runtime_data" : [
// CHECK-NEXT: {
// CHECK-NEXT: "name" : "v",
// CHECK-NEXT: "bitwidth" : 8
// CHECK-NEXT: }
// CHECK-NEXT: ],
// CHECK-NEXT: "primitives" : [
// CHECK-NEXT: {
// CHECK-NEXT: "op" : "push",
// CHECK-NEXT: "parameters" : [
// CHECK-NEXT: {
// CHECK-NEXT: "type" : "header_stack",
// CHECK-NEXT: "value" : "s"
// CHECK-NEXT: },
// CHECK-NEXT: {
// CHECK-NEXT: "type" : "hexstr",
// CHECK-NEXT: "value" : "0x1"
// CHECK-NEXT: }
// CHECK-NEXT: ],
// CHECK-NEXT: "source_info" : {
// CHECK: }
// CHECK-NEXT: },
// CHECK-NEXT: {
// CHECK-NEXT: "op" : "pop",
// CHECK-NEXT: "parameters" : [
// CHECK-NEXT: {
// CHECK-NEXT: "type" : "header_stack",
// CHECK-NEXT: "value" : "s"
// CHECK-NEXT: },
// CHECK-NEXT: {
// CHECK-NEXT: "type" : "hexstr",
// CHECK-NEXT: "value" : "0x2"
// CHECK-NEXT: }
// CHECK-NEXT: ],
// CHECK-NEXT: "source_info" : {
// CHECK: }
// CHECK-NEXT: },
// CHECK-NEXT: {
// CHECK-NEXT: "op" : "_jump_if_zero",
// CHECK-NEXT: "source_info" : {
// CHECK: },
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
// CHECK-NEXT: "value" : "0x03"
// CHECK-NEXT: }
// CHECK-NEXT: }
// CHECK-NEXT: }
// CHECK-NEXT: }
// CHECK-NEXT: }
// CHECK-NEXT: },
// CHECK-NEXT: {
// CHECK-NEXT: "type" : "hexstr",
// CHECK-NEXT: "value" : "0x4"
// CHECK-NEXT: }
// CHECK-NEXT: ]
// CHECK-NEXT: },
// CHECK-NEXT: {
// CHECK-NEXT: "op" : "_jump",
// CHECK-NEXT: "source_info" : {
// CHECK: },
// CHECK-NEXT: "parameters" : [
// CHECK-NEXT: {
// CHECK-NEXT: "type" : "hexstr",
// CHECK-NEXT: "value" : "0x5"
// CHECK-NEXT: }
// CHECK-NEXT: ]
// CHECK-NEXT: },
// CHECK-NEXT: {
// CHECK-NEXT: "op" : "assign",
// CHECK-NEXT: "parameters" : [
// CHECK-NEXT: {
// CHECK-NEXT: "type" : "field",
// CHECK-NEXT: "value" : ["s[2]", "a"]
// CHECK-NEXT: },
// CHECK-NEXT: {
// CHECK-NEXT: "type" : "runtime_data",
// CHECK-NEXT: "value" : 0
// CHECK-NEXT: }
// CHECK-NEXT: ],
// CHECK-NEXT: "source_info" : {
// CHECK: }
// CHECK-NEXT: }
// CHECK-NEXT: ]
// CHECK-NEXT: }
