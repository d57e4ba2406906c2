// REQUIRES: p4include, pna-backend
// A signed select key with a range in one case is matched on its bit
// patterns: the other cases' constants and masks at that position become
// patterns of the same width too, so the select still types and each label
// keeps its meaning, in a tuple and on a single key.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s 2>&1 | FileCheck --allow-empty --implicit-check-not=error: --implicit-check-not=warning: %s
// RUN: FileCheck --check-prefix=JSON %s < %t/out.json
#include <core.p4>
#include <pna.p4>

header h_t { int<8> s; bit<8> u; int<4> n; bit<4> pad; }
struct headers_t { h_t h; }
struct meta_t { bit<8> seen; }

parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.h);
        transition select(hdr.h.s, hdr.h.u) {
            (-1, 7): one;
            (-128 .. -2, _): two;
            (-16 &&& -16, 1): one;
            (5, _): two;
            default: single;
        }
    }
    state single {
        transition select(hdr.h.n) {
            -8 .. -7: one;
            -1: two;
            3: one;
            default: accept;
        }
    }
    state one { meta.seen = 1; transition accept; }
    state two { meta.seen = 2; transition accept; }
}

control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    apply { hdr.h.u = meta.seen; }
}

control D(packet_out pkt, inout headers_t hdr, in meta_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}

PNA_NIC(P(), C(), D()) main;
// JSON: "name" : "start",
// JSON: "transitions" : [
// JSON-NEXT: {
// JSON-NEXT: "type" : "hexstr",
// JSON-NEXT: "value" : "0xff07",
// JSON-NEXT: "mask" : null,
// JSON-NEXT: "next_state" : "one"
// JSON: "value" : "0x8000",
// JSON-NEXT: "mask" : "0xc000",
// JSON-NEXT: "next_state" : "two"
// JSON: "value" : "0xf001",
// JSON-NEXT: "mask" : "0xf0ff",
// JSON-NEXT: "next_state" : "one"
// JSON: "value" : "0x0500",
// JSON-NEXT: "mask" : "0xff00",
// JSON-NEXT: "next_state" : "two"
// JSON: "name" : "single",
// JSON: "transitions" : [
// JSON-NEXT: {
// JSON-NEXT: "type" : "hexstr",
// JSON-NEXT: "value" : "0x08",
// JSON-NEXT: "mask" : "0x0e",
// JSON-NEXT: "next_state" : "one"
// JSON-NEXT: },
// JSON-NEXT: {
// JSON-NEXT: "type" : "hexstr",
// JSON-NEXT: "value" : "0x0f",
// JSON-NEXT: "mask" : null,
// JSON-NEXT: "next_state" : "two"
// JSON-NEXT: },
// JSON-NEXT: {
// JSON-NEXT: "type" : "hexstr",
// JSON-NEXT: "value" : "0x03",
// JSON-NEXT: "mask" : null,
// JSON-NEXT: "next_state" : "one"
// JSON-NEXT: },
