// REQUIRES: p4include, pna-backend
// Externs without a converter of their own: a method call, a function call
// and an instance with an integer and a string argument; and the assert
// and assume primitives, registered before main.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s
// RUN: sed -E 's#"filename" : "[^"]*/#"filename" : "#' %t/out.json | FileCheck %s
#include <core.p4>
#include <pna.p4>

extern Gauge {
    Gauge(bit<32> size, string label);
    void poke(in bit<8> v, in bit<16> w);
}
extern void tally(in bit<8> v);

header h_t { bit<8> a; bit<8> b; }
struct headers_t { h_t h; }
struct meta_t { bit<8> x; }

parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}

control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    Gauge(1024, "lbl") gauge;
    action use() {
        gauge.poke(hdr.h.a, 3);
        tally(hdr.h.b);
        assert(hdr.h.a == 1);
        assume(hdr.h.b != 2);
    }
    table t { key = { hdr.h.a: exact; } actions = { use; } }
    apply { t.apply(); }
}

control D(packet_out pkt, inout headers_t hdr, in meta_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}

PNA_NIC(P(), C(), D()) main;

// A method call: "op" from the type and method names, the object first among
// the parameters, then "source_info". A function call: "op" its name, then
// "parameters", then "source_info". assert and assume: the condition as a
// number (the mid end has moved it into a temporary).
// CHECK: "name" : "C.use",
// CHECK-NEXT: "id" : 1,
// CHECK-NEXT: "runtime_data" : [],
// CHECK-NEXT: "primitives" : [
// CHECK-NEXT: {
// CHECK-NEXT: "op" : "_Gauge_poke",
// CHECK-NEXT: "parameters" : [
// CHECK-NEXT: {
// CHECK-NEXT: "type" : "extern",
// CHECK-NEXT: "value" : "C.gauge"
// CHECK-NEXT: },
// CHECK-NEXT: {
// CHECK-NEXT: "type" : "field",
// CHECK-NEXT: "value" : ["h", "a"]
// CHECK-NEXT: },
// CHECK-NEXT: {
// CHECK-NEXT: "type" : "hexstr",
// CHECK-NEXT: "value" : "0x0003"
// CHECK-NEXT: }
// CHECK-NEXT: ],
// CHECK-NEXT: "source_info" : {
// CHECK-NEXT: "filename" : "externs.p4",
// CHECK-NEXT: "line" : 30,
// CHECK-NEXT: "column" : 8,
// CHECK-NEXT: "source_fragment" : "gauge.poke(hdr.h.a, 3)"
// CHECK-NEXT: }
// CHECK-NEXT: },
// CHECK-NEXT: {
// CHECK-NEXT: "op" : "tally",
// CHECK-NEXT: "parameters" : [
// CHECK-NEXT: {
// CHECK-NEXT: "type" : "field",
// CHECK-NEXT: "value" : ["h", "b"]
// CHECK-NEXT: }
// CHECK-NEXT: ],
// CHECK-NEXT: "source_info" : {
// CHECK-NEXT: "filename" : "externs.p4",
// CHECK-NEXT: "line" : 31,
// CHECK-NEXT: "column" : 8,
// CHECK-NEXT: "source_fragment" : "tally(hdr.h.b)"
// CHECK-NEXT: }
// CHECK-NEXT: },
// CHECK-NEXT: {
// CHECK-NEXT: "op" : "assign",
// CHECK-NEXT: "parameters" : [
// CHECK-NEXT: {
// CHECK-NEXT: "type" : "field",
// CHECK-NEXT: "value" : ["scalars", "tmp"]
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
// CHECK-NEXT: "op" : "==",
// CHECK-NEXT: "left" : {
// CHECK-NEXT: "type" : "field",
// CHECK-NEXT: "value" : ["h", "a"]
// CHECK-NEXT: },
// CHECK-NEXT: "right" : {
// CHECK-NEXT: "type" : "hexstr",
// CHECK-NEXT: "value" : "0x01"
// CHECK-NEXT: }
// CHECK-NEXT: }
// CHECK-NEXT: }
// CHECK-NEXT: }
// CHECK-NEXT: }
// CHECK-NEXT: }
// CHECK-NEXT: ],
// CHECK-NEXT: "source_info" : {
// CHECK-NEXT: "filename" : "externs.p4",
// CHECK-NEXT: "line" : 32,
// CHECK-NEXT: "column" : 15,
// CHECK-NEXT: "source_fragment" : "hdr.h.a == 1"
// CHECK-NEXT: }
// CHECK-NEXT: },
// CHECK-NEXT: {
// CHECK-NEXT: "op" : "assert",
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
// CHECK-NEXT: "op" : "d2b",
// CHECK-NEXT: "left" : null,
// CHECK-NEXT: "right" : {
// CHECK-NEXT: "type" : "field",
// CHECK-NEXT: "value" : ["scalars", "tmp"]
// CHECK-NEXT: }
// CHECK-NEXT: }
// CHECK-NEXT: }
// CHECK-NEXT: }
// CHECK-NEXT: }
// CHECK-NEXT: }
// CHECK-NEXT: ],
// CHECK-NEXT: "source_info" : {
// CHECK-NEXT: "filename" : "externs.p4",
// CHECK-NEXT: "line" : 32,
// CHECK-NEXT: "column" : 8,
// CHECK-NEXT: "source_fragment" : "assert(hdr.h.a == 1)"
// CHECK-NEXT: }
// CHECK-NEXT: },
// CHECK-NEXT: {
// CHECK-NEXT: "op" : "assign",
// CHECK-NEXT: "parameters" : [
// CHECK-NEXT: {
// CHECK-NEXT: "type" : "field",
// CHECK-NEXT: "value" : ["scalars", "tmp_0"]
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
// CHECK-NEXT: "op" : "!=",
// CHECK-NEXT: "left" : {
// CHECK-NEXT: "type" : "field",
// CHECK-NEXT: "value" : ["h", "b"]
// CHECK-NEXT: },
// CHECK-NEXT: "right" : {
// CHECK-NEXT: "type" : "hexstr",
// CHECK-NEXT: "value" : "0x02"
// CHECK-NEXT: }
// CHECK-NEXT: }
// CHECK-NEXT: }
// CHECK-NEXT: }
// CHECK-NEXT: }
// CHECK-NEXT: }
// CHECK-NEXT: ],
// CHECK-NEXT: "source_info" : {
// CHECK-NEXT: "filename" : "externs.p4",
// CHECK-NEXT: "line" : 33,
// CHECK-NEXT: "column" : 15,
// CHECK-NEXT: "source_fragment" : "hdr.h.b != 2"
// CHECK-NEXT: }
// CHECK-NEXT: },
// CHECK-NEXT: {
// CHECK-NEXT: "op" : "assume",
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
// CHECK-NEXT: "op" : "d2b",
// CHECK-NEXT: "left" : null,
// CHECK-NEXT: "right" : {
// CHECK-NEXT: "type" : "field",
// CHECK-NEXT: "value" : ["scalars", "tmp_0"]
// CHECK-NEXT: }
// CHECK-NEXT: }
// CHECK-NEXT: }
// CHECK-NEXT: }
// CHECK-NEXT: }
// CHECK-NEXT: }
// CHECK-NEXT: ],
// CHECK-NEXT: "source_info" : {
// CHECK-NEXT: "filename" : "externs.p4",
// CHECK-NEXT: "line" : 33,
// CHECK-NEXT: "column" : 8,
// CHECK-NEXT: "source_fragment" : "assume(hdr.h.b != 2)"
// CHECK-NEXT: }
// CHECK-NEXT: }
// CHECK-NEXT: ]
// CHECK-NEXT: }
// The instance: one attribute per constructor parameter.
// CHECK: "extern_instances" : [
// CHECK-NEXT: {
// CHECK-NEXT: "name" : "C.gauge",
// CHECK-NEXT: "id" : 0,
// CHECK-NEXT: "type" : "Gauge",
// CHECK-NEXT: "attribute_values" : [
// CHECK-NEXT: {
// CHECK-NEXT: "name" : "size",
// CHECK-NEXT: "type" : "hexstr",
// CHECK-NEXT: "value" : "0x400"
// CHECK-NEXT: },
// CHECK-NEXT: {
// CHECK-NEXT: "name" : "label",
// CHECK-NEXT: "type" : "string",
// CHECK-NEXT: "value" : "lbl"
// CHECK-NEXT: }
// CHECK-NEXT: ]
// CHECK-NEXT: }
// CHECK-NEXT: ],
// CHECK-NEXT: "field_aliases" : [],
