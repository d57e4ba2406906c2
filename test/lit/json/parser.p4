// REQUIRES: p4include, pna-backend
// Parser states: operations ("parameters" before "op"), transition keys
// and transitions over single and combined keys, masks, a value set,
// default cases, and transitions to accept and reject (null, with a
// warning for reject).
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s 2> %t/err.txt
// RUN: FileCheck --check-prefix=WARN %s < %t/err.txt
// RUN: sed -E 's#"filename" : "[^"]*/#"filename" : "#' %t/out.json | FileCheck %s
#include <core.p4>
#include <pna.p4>

header eth_t { bit<48> dst; bit<48> src; bit<16> type; }
header h_t { bit<8> a; bit<4> b; bit<4> c; }
struct headers_t { eth_t eth; h_t h; }
struct meta_t { bit<8> x; }

parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    value_set<bit<16>>(4) types;
    state start {
        pkt.extract(hdr.eth);
        transition select(hdr.eth.type) {
            0x0800: pair;
            0x86dd: masked;
            types: masked;
            default: accept;
        }
    }
    state pair {
        pkt.extract(hdr.h);
        transition select(hdr.h.a, hdr.h.b) {
            (1, _): last;
            (2, 3): accept;
            (_, _): reject;
        }
    }
    state masked {
        pkt.extract(hdr.h);
        transition select(hdr.h.a) {
            0x10 &&& 0xf0: last;
            default: reject;
        }
    }
    state last {
        meta.x = hdr.h.a;
        transition accept;
    }
}

control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    apply { hdr.h.a = meta.x; }
}

control D(packet_out pkt, inout headers_t hdr, in meta_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.eth); pkt.emit(hdr.h); }
}

PNA_NIC(P(), C(), D()) main;

// WARN: parser.p4(35): [--Wwarn=unsupported] warning: Explicit transition to reject not supported on this target
// WARN: parser.p4(42): [--Wwarn=unsupported] warning: Explicit transition to reject not supported on this target
// WARN-NOT: error:
// A single 16-bit key: exact values over two bytes with a null mask, a value
// set by name, the default case; the key is the selected field. The pair of
// an 8-bit and a 4-bit field takes a byte each: (1, _) is 0x0100 with the
// mask 0xff00, (2, 3) is exact, (_, _) is the default. A masked case keeps
// its mask; a state without select has one default transition and no key.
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
// CHECK-NEXT: "value" : "eth"
// CHECK-NEXT: }
// CHECK-NEXT: ],
// CHECK-NEXT: "op" : "extract"
// CHECK-NEXT: }
// CHECK-NEXT: ],
// CHECK-NEXT: "transitions" : [
// CHECK-NEXT: {
// CHECK-NEXT: "type" : "hexstr",
// CHECK-NEXT: "value" : "0x0800",
// CHECK-NEXT: "mask" : null,
// CHECK-NEXT: "next_state" : "pair"
// CHECK-NEXT: },
// CHECK-NEXT: {
// CHECK-NEXT: "type" : "hexstr",
// CHECK-NEXT: "value" : "0x86dd",
// CHECK-NEXT: "mask" : null,
// CHECK-NEXT: "next_state" : "masked"
// CHECK-NEXT: },
// CHECK-NEXT: {
// CHECK-NEXT: "type" : "parse_vset",
// CHECK-NEXT: "value" : "P.types",
// CHECK-NEXT: "mask" : null,
// CHECK-NEXT: "next_state" : "masked"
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
// CHECK-NEXT: "type" : "field",
// CHECK-NEXT: "value" : ["eth", "type"]
// CHECK-NEXT: }
// CHECK-NEXT: ]
// CHECK-NEXT: },
// CHECK-NEXT: {
// CHECK-NEXT: "name" : "pair",
// CHECK-NEXT: "id" : 1,
// CHECK-NEXT: "parser_ops" : [
// CHECK-NEXT: {
// CHECK-NEXT: "parameters" : [
// CHECK-NEXT: {
// CHECK-NEXT: "type" : "regular",
// CHECK-NEXT: "value" : "h"
// CHECK-NEXT: }
// CHECK-NEXT: ],
// CHECK-NEXT: "op" : "extract"
// CHECK-NEXT: }
// CHECK-NEXT: ],
// CHECK-NEXT: "transitions" : [
// CHECK-NEXT: {
// CHECK-NEXT: "type" : "hexstr",
// CHECK-NEXT: "value" : "0x0100",
// CHECK-NEXT: "mask" : "0xff00",
// CHECK-NEXT: "next_state" : "last"
// CHECK-NEXT: },
// CHECK-NEXT: {
// CHECK-NEXT: "type" : "hexstr",
// CHECK-NEXT: "value" : "0x0203",
// CHECK-NEXT: "mask" : null,
// CHECK-NEXT: "next_state" : null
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
// CHECK-NEXT: "type" : "field",
// CHECK-NEXT: "value" : ["h", "a"]
// CHECK-NEXT: },
// CHECK-NEXT: {
// CHECK-NEXT: "type" : "field",
// CHECK-NEXT: "value" : ["h", "b"]
// CHECK-NEXT: }
// CHECK-NEXT: ]
// CHECK-NEXT: },
// CHECK-NEXT: {
// CHECK-NEXT: "name" : "masked",
// CHECK-NEXT: "id" : 2,
// CHECK-NEXT: "parser_ops" : [
// CHECK-NEXT: {
// CHECK-NEXT: "parameters" : [
// CHECK-NEXT: {
// CHECK-NEXT: "type" : "regular",
// CHECK-NEXT: "value" : "h"
// CHECK-NEXT: }
// CHECK-NEXT: ],
// CHECK-NEXT: "op" : "extract"
// CHECK-NEXT: }
// CHECK-NEXT: ],
// CHECK-NEXT: "transitions" : [
// CHECK-NEXT: {
// CHECK-NEXT: "type" : "hexstr",
// CHECK-NEXT: "value" : "0x10",
// CHECK-NEXT: "mask" : "0xf0",
// CHECK-NEXT: "next_state" : "last"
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
// CHECK-NEXT: "type" : "field",
// CHECK-NEXT: "value" : ["h", "a"]
// CHECK-NEXT: }
// CHECK-NEXT: ]
// CHECK-NEXT: },
// CHECK-NEXT: {
// CHECK-NEXT: "name" : "last",
// CHECK-NEXT: "id" : 3,
// CHECK-NEXT: "parser_ops" : [
// CHECK-NEXT: {
// CHECK-NEXT: "parameters" : [
// CHECK-NEXT: {
// CHECK-NEXT: "type" : "field",
// CHECK-NEXT: "value" : ["scalars", "meta_t.x"]
// CHECK-NEXT: },
// CHECK-NEXT: {
// CHECK-NEXT: "type" : "field",
// CHECK-NEXT: "value" : ["h", "a"]
// CHECK-NEXT: }
// CHECK-NEXT: ],
// CHECK-NEXT: "op" : "set"
// CHECK-NEXT: }
// CHECK-NEXT: ],
// CHECK-NEXT: "transitions" : [
// CHECK-NEXT: {
// CHECK-NEXT: "type" : "default",
// CHECK-NEXT: "value" : null,
// CHECK-NEXT: "mask" : null,
// CHECK-NEXT: "next_state" : null
// CHECK-NEXT: }
// CHECK-NEXT: ],
// CHECK-NEXT: "transition_key" : []
// CHECK-NEXT: }
// CHECK-NEXT: ]
// CHECK-NEXT: }
// CHECK-NEXT: ],
// CHECK-NEXT: "parse_vsets" : [
// CHECK-NEXT: {
// CHECK-NEXT: "name" : "P.types",
// CHECK-NEXT: "id" : 0,
// CHECK-NEXT: "compressed_bitwidth" : 16,
// CHECK-NEXT: "max_size" : 4
// CHECK-NEXT: }
// CHECK-NEXT: ],
