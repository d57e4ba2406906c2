// REQUIRES: p4include, pna-backend
// The target writes a direct meter's colour into its destination on a hit,
// before the action runs. An action that reads the destination before its
// execute() call sees the value from before the action: it keeps the
// colour aside, puts the program's value (kept by the table in front) back
// and takes the colour where the call stood. An action that reads the
// colour only after the call is left as it was.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s
// RUN: %veska-json-check %t/out.json
// RUN: FileCheck %s < %t/out.json
#include <core.p4>
#include <pna.p4>
header eth_t { bit<48> dst; bit<48> src; bit<16> type; }
struct H { eth_t eth; }
struct M { PNA_MeterColor_t col; bool f; bool g; bit<16> h16; }
parser P(packet_in pkt, out H hdr, inout M meta, in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.eth); transition accept; } }
control C(inout H hdr, inout M meta, in pna_main_input_metadata_t istd, inout pna_main_output_metadata_t ostd) {
    DirectMeter(PNA_MeterType_t.PACKETS) dm;
    action a() { meta.f = meta.col == PNA_MeterColor_t.YELLOW; meta.col = dm.execute(); }
    action c() { meta.col = dm.execute(); meta.g = meta.col == PNA_MeterColor_t.RED; }
    action b() { meta.h16 = 1; }
    table t { key = { hdr.eth.dst : exact; } actions = { a; c; b; } default_action = b(); pna_direct_meter = dm; }
    apply { meta.col = PNA_MeterColor_t.YELLOW; t.apply(); if (meta.f || meta.g) { hdr.eth.type = 1; } }
}
control D(packet_out pkt, inout H hdr, in M meta, in pna_main_output_metadata_t ostd) { apply { pkt.emit(hdr.eth); } }
PNA_NIC(P(), C(), D()) main;
// CHECK: ["t_0_colour_before", 32, false],
// CHECK-NEXT: ["t_0_colour_taken", 32, false]
// CHECK: "name" : "C.a",
// The recoding of the colour comes first.
// CHECK: "value" : ["scalars", "M.col"]
// CHECK: "value" : ["scalars", "t_0_colour_taken"]
// CHECK-NEXT: },
// CHECK-NEXT: {
// CHECK-NEXT: "type" : "field",
// CHECK-NEXT: "value" : ["scalars", "M.col"]
// CHECK: "value" : ["scalars", "M.col"]
// CHECK-NEXT: },
// CHECK-NEXT: {
// CHECK-NEXT: "type" : "field",
// CHECK-NEXT: "value" : ["scalars", "t_0_colour_before"]
// CHECK: "value" : ["scalars", "M.f"]
// CHECK: "value" : ["scalars", "M.col"]
// CHECK: "value" : ["scalars", "M.col"]
// CHECK-NEXT: },
// CHECK-NEXT: {
// CHECK-NEXT: "type" : "field",
// CHECK-NEXT: "value" : ["scalars", "t_0_colour_taken"]
// CHECK: "name" : "C.c",
// CHECK-NOT: colour_
// CHECK: "name" : "C.b",
