// REQUIRES: p4include, pna-backend
// The deparser's "order": emitted headers in program order, also from a
// nested block; a constant assigned to a field is an "assign" primitive
// (the NIC's deparser knows no "set") with "parameters" before "op".
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s
// RUN: sed -E 's#"filename" : "[^"]*/#"filename" : "#' %t/out.json | FileCheck %s
#include <core.p4>
#include <pna.p4>

header eth_t { bit<48> dst; bit<48> src; bit<16> type; }
header ipv4_t { bit<8> ver; bit<8> ttl; bit<16> len; }
header tag_t { bit<16> id; }
struct headers_t { eth_t eth; tag_t tag; ipv4_t ipv4; }
struct meta_t { bit<8> x; }

parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.eth); pkt.extract(hdr.ipv4); transition accept; }
}

control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    apply { hdr.tag.setValid(); hdr.tag.id = 1; }
}

control D(packet_out pkt, inout headers_t hdr, in meta_t meta,
          in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.eth);
        {
            pkt.emit(hdr.ipv4);
        }
        hdr.tag.id = 2;
        pkt.emit(hdr.tag);
    }
}

PNA_NIC(P(), C(), D()) main;

// CHECK: "deparsers" : [
// CHECK-NEXT: {
// CHECK-NEXT: "name" : "main_deparser",
// CHECK-NEXT: "id" : 0,
// CHECK-NEXT: "source_info" : {
// CHECK-NEXT: "filename" : "deparser.p4",
// CHECK-NEXT: "line" : 27,
// CHECK-NEXT: "column" : 8,
// CHECK-NEXT: "source_fragment" : "D"
// CHECK-NEXT: },
// CHECK-NEXT: "order" : ["eth", "ipv4", "tag"],
// CHECK-NEXT: "primitives" : [
// CHECK-NEXT: {
// CHECK-NEXT: "parameters" : [
// CHECK-NEXT: {
// CHECK-NEXT: "type" : "field",
// CHECK-NEXT: "value" : ["tag", "id"]
// CHECK-NEXT: },
// CHECK-NEXT: {
// CHECK-NEXT: "type" : "hexstr",
// CHECK-NEXT: "value" : "0x0002"
// CHECK-NEXT: }
// CHECK-NEXT: ],
// CHECK-NEXT: "op" : "assign"
// CHECK-NEXT: }
// CHECK-NEXT: ]
// CHECK-NEXT: }
// CHECK-NEXT: ],
// CHECK-NEXT: "meter_arrays" : [],
