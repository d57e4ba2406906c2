// REQUIRES: p4include, pna-backend
// Operand encodings: metadata fields as scalars, validity as "$valid$"
// (read through "d2b", written back through "b2d", plain in a key),
// arithmetic truncated by a mask and wrapped twice, an action parameter as
// "runtime_data" and as "local" inside an operation, constants padded
// to their width and untyped ones in their shortest form.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s
// RUN: sed -E 's#"filename" : "[^"]*/#"filename" : "#' %t/out.json | FileCheck %s
#include <core.p4>
#include <pna.p4>

header h_t { bit<8> a; bit<16> b; bit<8> c; }
struct headers_t { h_t h; }
struct meta_t { bit<8> x; bool flag; bit<16> w; bit<8> y; }

parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}

control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    action act(bit<8> v, bit<16> k) {
        meta.x = v;
        hdr.h.a = hdr.h.a + v;
        meta.w = 16w5;
        hdr.h.b = k << 2;
        meta.flag = hdr.h.isValid();
        hdr.h.c = meta.y;
    }
    table t {
        key = { hdr.h.isValid(): exact; meta.flag: exact; }
        actions = { act; }
    }
    apply {
        t.apply();
        if (meta.flag) { hdr.h.c = 1; }
    }
}

control D(packet_out pkt, inout headers_t hdr, in meta_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}

PNA_NIC(P(), C(), D()) main;

// The action: a parameter read directly, an operation over a parameter and a
// field, a padded constant, an untyped shift amount, validity written into a
// boolean, a metadata field read.
// CHECK: "name" : "C.act",
// CHECK-NEXT: "id" : 1,
// CHECK-NEXT: "runtime_data" : [
// CHECK-NEXT: {
// CHECK-NEXT: "name" : "v",
// CHECK-NEXT: "bitwidth" : 8
// CHECK-NEXT: },
// CHECK-NEXT: {
// CHECK-NEXT: "name" : "k",
// CHECK-NEXT: "bitwidth" : 16
// CHECK-NEXT: }
// CHECK-NEXT: ],
// CHECK-NEXT: "primitives" : [
// CHECK-NEXT: {
// CHECK-NEXT: "op" : "assign",
// CHECK-NEXT: "parameters" : [
// CHECK-NEXT: {
// CHECK-NEXT: "type" : "field",
// CHECK-NEXT: "value" : ["scalars", "meta_t.x"]
// CHECK-NEXT: },
// CHECK-NEXT: {
// CHECK-NEXT: "type" : "runtime_data",
// CHECK-NEXT: "value" : 0
// CHECK-NEXT: }
// CHECK-NEXT: ],
// CHECK-NEXT: "source_info" : {
// CHECK-NEXT: "filename" : "operands.p4",
// CHECK-NEXT: "line" : 25,
// CHECK-NEXT: "column" : 8,
// CHECK-NEXT: "source_fragment" : "meta.x = v"
// CHECK-NEXT: }
// CHECK-NEXT: },
// CHECK-NEXT: {
// CHECK-NEXT: "op" : "assign",
// CHECK-NEXT: "parameters" : [
// CHECK-NEXT: {
// CHECK-NEXT: "type" : "field",
// CHECK-NEXT: "value" : ["h", "a"]
// CHECK-NEXT: },
// CHECK-NEXT: {
// CHECK-NEXT: "type" : "expression",
// CHECK-NEXT: "value" : {
// CHECK-NEXT: "type" : "expression",
// CHECK-NEXT: "value" : {
// CHECK-NEXT: "op" : "&",
// CHECK-NEXT: "left" : {
// CHECK-NEXT: "type" : "expression",
// CHECK-NEXT: "value" : {
// CHECK-NEXT: "op" : "+",
// CHECK-NEXT: "left" : {
// CHECK-NEXT: "type" : "field",
// CHECK-NEXT: "value" : ["h", "a"]
// CHECK-NEXT: },
// CHECK-NEXT: "right" : {
// CHECK-NEXT: "type" : "local",
// CHECK-NEXT: "value" : 0
// CHECK-NEXT: }
// CHECK-NEXT: }
// CHECK-NEXT: },
// CHECK-NEXT: "right" : {
// CHECK-NEXT: "type" : "hexstr",
// CHECK-NEXT: "value" : "0xff"
// CHECK-NEXT: }
// CHECK-NEXT: }
// CHECK-NEXT: }
// CHECK-NEXT: }
// CHECK-NEXT: ],
// CHECK-NEXT: "source_info" : {
// CHECK-NEXT: "filename" : "operands.p4",
// CHECK-NEXT: "line" : 26,
// CHECK-NEXT: "column" : 8,
// CHECK-NEXT: "source_fragment" : "hdr.h.a = hdr.h.a + v"
// CHECK-NEXT: }
// CHECK-NEXT: },
// CHECK-NEXT: {
// CHECK-NEXT: "op" : "assign",
// CHECK-NEXT: "parameters" : [
// CHECK-NEXT: {
// CHECK-NEXT: "type" : "field",
// CHECK-NEXT: "value" : ["scalars", "meta_t.w"]
// CHECK-NEXT: },
// CHECK-NEXT: {
// CHECK-NEXT: "type" : "hexstr",
// CHECK-NEXT: "value" : "0x0005"
// CHECK-NEXT: }
// CHECK-NEXT: ],
// CHECK-NEXT: "source_info" : {
// CHECK-NEXT: "filename" : "operands.p4",
// CHECK-NEXT: "line" : 27,
// CHECK-NEXT: "column" : 8,
// CHECK-NEXT: "source_fragment" : "meta.w = 16w5"
// CHECK-NEXT: }
// CHECK-NEXT: },
// CHECK-NEXT: {
// CHECK-NEXT: "op" : "assign",
// CHECK-NEXT: "parameters" : [
// CHECK-NEXT: {
// CHECK-NEXT: "type" : "field",
// CHECK-NEXT: "value" : ["h", "b"]
// CHECK-NEXT: },
// CHECK-NEXT: {
// CHECK-NEXT: "type" : "expression",
// CHECK-NEXT: "value" : {
// CHECK-NEXT: "type" : "expression",
// CHECK-NEXT: "value" : {
// CHECK-NEXT: "op" : "&",
// CHECK-NEXT: "left" : {
// CHECK-NEXT: "type" : "expression",
// CHECK-NEXT: "value" : {
// CHECK-NEXT: "op" : "<<",
// CHECK-NEXT: "left" : {
// CHECK-NEXT: "type" : "local",
// CHECK-NEXT: "value" : 1
// CHECK-NEXT: },
// CHECK-NEXT: "right" : {
// CHECK-NEXT: "type" : "hexstr",
// CHECK-NEXT: "value" : "0x2"
// CHECK-NEXT: }
// CHECK-NEXT: }
// CHECK-NEXT: },
// CHECK-NEXT: "right" : {
// CHECK-NEXT: "type" : "hexstr",
// CHECK-NEXT: "value" : "0xffff"
// CHECK-NEXT: }
// CHECK-NEXT: }
// CHECK-NEXT: }
// CHECK-NEXT: }
// CHECK-NEXT: ],
// CHECK-NEXT: "source_info" : {
// CHECK-NEXT: "filename" : "operands.p4",
// CHECK-NEXT: "line" : 28,
// CHECK-NEXT: "column" : 8,
// CHECK-NEXT: "source_fragment" : "hdr.h.b = k << 2"
// CHECK-NEXT: }
// CHECK-NEXT: },
// CHECK-NEXT: {
// CHECK-NEXT: "op" : "assign",
// CHECK-NEXT: "parameters" : [
// CHECK-NEXT: {
// CHECK-NEXT: "type" : "field",
// CHECK-NEXT: "value" : ["scalars", "meta_t.flag"]
// CHECK-NEXT: },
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
// CHECK-NEXT: "op" : "d2b",
// CHECK-NEXT: "left" : null,
// CHECK-NEXT: "right" : {
// CHECK-NEXT: "type" : "field",
// CHECK-NEXT: "value" : ["h", "$valid$"]
// CHECK-NEXT: }
// CHECK-NEXT: }
// CHECK-NEXT: }
// CHECK-NEXT: }
// CHECK-NEXT: }
// CHECK-NEXT: }
// CHECK-NEXT: ],
// CHECK-NEXT: "source_info" : {
// CHECK-NEXT: "filename" : "operands.p4",
// CHECK-NEXT: "line" : 29,
// CHECK-NEXT: "column" : 8,
// CHECK-NEXT: "source_fragment" : "meta.flag = hdr.h.isValid()"
// CHECK-NEXT: }
// CHECK-NEXT: },
// CHECK-NEXT: {
// CHECK-NEXT: "op" : "assign",
// CHECK-NEXT: "parameters" : [
// CHECK-NEXT: {
// CHECK-NEXT: "type" : "field",
// CHECK-NEXT: "value" : ["h", "c"]
// CHECK-NEXT: },
// CHECK-NEXT: {
// CHECK-NEXT: "type" : "field",
// CHECK-NEXT: "value" : ["scalars", "meta_t.y"]
// CHECK-NEXT: }
// CHECK-NEXT: ],
// CHECK-NEXT: "source_info" : {
// CHECK-NEXT: "filename" : "operands.p4",
// CHECK-NEXT: "line" : 30,
// CHECK-NEXT: "column" : 8,
// CHECK-NEXT: "source_fragment" : "hdr.h.c = meta.y"
// CHECK-NEXT: }
// CHECK-NEXT: }
// CHECK-NEXT: ]
// In a table key, validity and a boolean field are plain fields.
// CHECK: "key" : [
// CHECK-NEXT: {
// CHECK-NEXT: "match_type" : "exact",
// CHECK-NEXT: "name" : "hdr.h.$valid$",
// CHECK-NEXT: "target" : ["h", "$valid$"],
// CHECK-NEXT: "mask" : null
// CHECK-NEXT: },
// CHECK-NEXT: {
// CHECK-NEXT: "match_type" : "exact",
// CHECK-NEXT: "name" : "meta.flag",
// CHECK-NEXT: "target" : ["scalars", "meta_t.flag"],
// CHECK-NEXT: "mask" : null
// CHECK-NEXT: }
// CHECK-NEXT: ],
// A boolean field as a condition is read through "d2b"; the false edge (to
// the end of the control) comes first.
// CHECK: "conditionals" : [
// CHECK-NEXT: {
// CHECK-NEXT: "name" : "node_3",
// CHECK-NEXT: "id" : 0,
// CHECK-NEXT: "source_info" : {
// CHECK-NEXT: "filename" : "operands.p4",
// CHECK-NEXT: "line" : 38,
// CHECK-NEXT: "column" : 12,
// CHECK-NEXT: "source_fragment" : "meta.flag"
// CHECK-NEXT: },
// CHECK-NEXT: "expression" : {
// CHECK-NEXT: "type" : "expression",
// CHECK-NEXT: "value" : {
// CHECK-NEXT: "op" : "d2b",
// CHECK-NEXT: "left" : null,
// CHECK-NEXT: "right" : {
// CHECK-NEXT: "type" : "field",
// CHECK-NEXT: "value" : ["scalars", "meta_t.flag"]
// CHECK-NEXT: }
// CHECK-NEXT: }
// CHECK-NEXT: },
// CHECK-NEXT: "false_next" : null,
// CHECK-NEXT: "true_next" : "tbl_operands38"
// CHECK-NEXT: }
// CHECK-NEXT: ]
// CHECK-NEXT: }
// CHECK-NEXT: ],
// CHECK-NEXT: "checksums" : [],
