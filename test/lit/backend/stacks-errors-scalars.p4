// REQUIRES: p4include, pna-backend
// What the target needs to load and run a program's data: every header
// stack and header-union stack with the ids of its elements in order, every
// error with the code that error constants and verify use (the core ones
// 0-6, the program's own from 7, even when declared before the core ones),
// and the scalars instance as metadata.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s
// RUN: FileCheck %s < %t/out.json
error { BadVersion, TooDeep }
#include <core.p4>
#include <pna.p4>
header h_t { bit<8> a; }
header g_t { bit<16> b; }
header_union u_t { h_t x; g_t y; }
struct headers_t { h_t first; h_t[2] hs; u_t[2] us; }
struct meta_t { bit<8> m; }
parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.first);
        verify(hdr.first.a != 0, error.BadVersion);
        pkt.extract(hdr.hs.next);
        pkt.extract(hdr.us.next.x);
        transition accept;
    }
}
control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    action a(bit<8> v) { hdr.us.push_front(1); hdr.us[1].y.setValid(); meta.m = v; }
    table t { key = { meta.m: exact; } actions = { a; } }
    apply { if (istd.parser_error == error.TooDeep) { t.apply(); } }
}
control D(packet_out pkt, inout headers_t hdr, in meta_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.first); pkt.emit(hdr.hs); pkt.emit(hdr.us); }
}
PNA_NIC(P(), C(), D()) main;

// The element instances come first, each union's members with the unions;
// the scalars instance is metadata.
// CHECK:      "headers" : [
// CHECK:          "name" : "hs[0]",
// CHECK-NEXT:     "id" : [[HS0:[0-9]+]],
// CHECK:          "name" : "hs[1]",
// CHECK-NEXT:     "id" : [[HS1:[0-9]+]],
// CHECK:          "name" : "us[0].x",
// CHECK:          "name" : "us[1].y",
// CHECK:          "name" : "scalars",
// CHECK-NEXT:     "id" : {{[0-9]+}},
// CHECK-NEXT:     "header_type" : "scalars_t",
// CHECK-NEXT:     "metadata" : true,
// CHECK:      "header_stacks" : [
// CHECK-NEXT:   {
// CHECK-NEXT:     "name" : "hs",
// CHECK-NEXT:     "id" : 0,
// CHECK-NEXT:     "header_type" : "h_t",
// CHECK-NEXT:     "size" : 2,
// CHECK-NEXT:     "header_ids" : [[[HS0]], [[HS1]]]
// CHECK-NEXT:   }
// CHECK-NEXT: ],
// CHECK:      "header_unions" : [
// CHECK-NEXT:   {
// CHECK-NEXT:     "name" : "us[0]",
// CHECK-NEXT:     "id" : 0,
// CHECK:          "name" : "us[1]",
// CHECK-NEXT:     "id" : 1,
// CHECK:      "header_union_stacks" : [
// CHECK-NEXT:   {
// CHECK-NEXT:     "name" : "us",
// CHECK-NEXT:     "id" : 0,
// CHECK-NEXT:     "union_type" : "u_t",
// CHECK-NEXT:     "size" : 2,
// CHECK-NEXT:     "header_union_ids" : [0, 1]
// CHECK-NEXT:   }
// CHECK-NEXT: ],
// CHECK:      "errors" : [
// CHECK-NEXT:   ["NoError", 0],
// CHECK-NEXT:   ["PacketTooShort", 1],
// CHECK-NEXT:   ["NoMatch", 2],
// CHECK-NEXT:   ["StackOutOfBounds", 3],
// CHECK-NEXT:   ["HeaderTooShort", 4],
// CHECK-NEXT:   ["ParserTimeout", 5],
// CHECK-NEXT:   ["ParserInvalidArgument", 6],
// CHECK-NEXT:   ["BadVersion", 7],
// CHECK-NEXT:   ["TooDeep", 8]
// CHECK-NEXT: ],
// CHECK:          "op" : "d2b",
// CHECK-NEXT:     "left" : null,
// CHECK-NEXT:     "right" : {
// CHECK-NEXT:       "type" : "field",
// CHECK-NEXT:       "value" : ["scalars", "tmp"]
// CHECK-NEXT:     }
// CHECK-NEXT:   }
// CHECK-NEXT: },
// CHECK-NEXT: {
// CHECK-NEXT:   "type" : "hexstr",
// CHECK-NEXT:   "value" : "0x7"
// CHECK-NEXT: }
// CHECK-NEXT: ],
// CHECK-NEXT: "op" : "verify"
// CHECK:      "type" : "union_stack",
// CHECK-NEXT: "value" : ["us", "x"]
// CHECK:      "type" : "header_union_stack",
// CHECK-NEXT: "value" : "us"
// CHECK:      "conditionals" : [
// CHECK:          "type" : "hexstr",
// CHECK-NEXT:     "value" : "0x8"
