// REQUIRES: p4include, pna-backend
// A chain of actions with an inout parameter, the last one a table's: the
// program compiles without a diagnostic, and the action adds one to the
// field the table passes.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s 2>&1 | FileCheck --allow-empty --check-prefix=DIAG %s
// RUN: FileCheck %s --input-file %t/out.json
// DIAG-NOT: {{.}}
#include <pna.p4>
header eth_t { bit<48> dst; bit<48> src; bit<16> type; }
struct headers_t { eth_t eth; }
struct meta_t { bit<8> m; }
parser P(packet_in pkt, out headers_t hdr, inout meta_t meta, in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.eth); transition accept; } }
control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd, inout pna_main_output_metadata_t ostd) {
    action x0(inout bit<8> v) { v = v + 1; }
    action x1(inout bit<8> v) { x0(v); }
    action z(inout bit<8> v) { x1(v); }
    table t { key = { hdr.eth.type : exact; } actions = { z(meta.m); } }
    apply { t.apply(); hdr.eth.src[7:0] = meta.m; } }
control D(packet_out pkt, inout headers_t hdr, in meta_t meta, in pna_main_output_metadata_t ostd) { apply { pkt.emit(hdr.eth); } }
PNA_NIC(P(), C(), D()) main;

// CHECK:      "name" : "C.z",
// CHECK-NEXT: "id" : 1,
// CHECK-NEXT: "runtime_data" : [],
// CHECK-NEXT: "primitives" : [
// CHECK-NEXT: {
// CHECK-NEXT: "op" : "assign",
// CHECK-NEXT: "parameters" : [
// CHECK-NEXT: {
// CHECK-NEXT: "type" : "field",
// CHECK-NEXT: "value" : ["scalars", "meta_t.m"]
// CHECK:      "op" : "+",
// CHECK-NEXT: "left" : {
// CHECK-NEXT: "type" : "field",
// CHECK-NEXT: "value" : ["scalars", "meta_t.m"]
// CHECK-NEXT: },
// CHECK-NEXT: "right" : {
// CHECK-NEXT: "type" : "hexstr",
// CHECK-NEXT: "value" : "0x01"
