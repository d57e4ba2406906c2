// REQUIRES: p4-parser, p4include, pna-backend
// "@pragma" starts a pragma line, so an annotation named pragma is printed
// with the "@" apart: the print reads back as the same program, without the
// declaration that follows becoming the annotation's body (K is found). Annotations named
// by keywords print as they are.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna --pp %t/pp.p4 -o %t/a.json %s
// RUN: FileCheck %s --input-file %t/pp.p4
// RUN: %qzm-pna --pp %t/pp2.p4 -o %t/b.json %t/pp.p4
// RUN: diff %t/pp.p4 %t/pp2.p4
// RUN: FileCheck --check-prefix=JSON %s --input-file %t/b.json
// JSON: "value" : "0x01"
// CHECK: @ pragma const bit<8> K = 1;
// CHECK: @ pragma(x y) @action(z) header h_t {
// CHECK: @ pragma[k=1] struct M {
#include <core.p4>
#include <pna.p4>
@pragma pragma
const bit<8> K = 1;
@pragma pragma x y
@pragma action z
header h_t { bit<8> a; }
struct H { h_t h; }
@ pragma[k=1] struct M { }
parser P(packet_in pkt, out H hdr, inout M meta, in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; } }
control C(inout H hdr, inout M meta, in pna_main_input_metadata_t istd, inout pna_main_output_metadata_t ostd) {
    apply { hdr.h.a = K; } }
control D(packet_out pkt, inout H hdr, in M meta, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); } }
PNA_NIC(P(), C(), D()) main;
