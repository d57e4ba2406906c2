// REQUIRES: p4-parser, p4include
// Members of serializable enums are values of their underlying type: members
// of two such enums may be compared, and equal values fold as equal whatever
// their names. Each case keeps one assignment: meta.m = 1 when the test
// folds to true, 2 when it folds to false.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -DTEST=E1.A==E2.B -o %t/two-types.json %s
// RUN: %qzm-pna -DTEST=E1.A==E1.C -o %t/same-value.json %s
// RUN: %qzm-pna -DTEST=E1.A!=E1.C -o %t/same-value-neq.json %s
// RUN: %qzm-pna -DTEST=E1.A==E1.D -o %t/other-value.json %s
// RUN: %qzm-pna -DTEST=E1.A!=E2.F -o %t/two-types-neq.json %s
// RUN: FileCheck --check-prefix=TRUE %s < %t/two-types.json
// RUN: FileCheck --check-prefix=TRUE %s < %t/same-value.json
// RUN: FileCheck --check-prefix=FALSE %s < %t/same-value-neq.json
// RUN: FileCheck --check-prefix=FALSE %s < %t/other-value.json
// RUN: FileCheck --check-prefix=TRUE %s < %t/two-types-neq.json
#include <core.p4>
#include <pna.p4>
enum bit<8> E1 { A = 1, C = 1, D = 2 }
enum bit<8> E2 { B = 1, F = 3 }
struct H { }
struct M { bit<8> m; }
parser P(packet_in pkt, out H hdr, inout M meta, in pna_main_parser_input_metadata_t istd) {
    state start { transition accept; }
}
control C(inout H hdr, inout M meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    apply { if (TEST) { meta.m = 1; } else { meta.m = 2; } }
}
control D(packet_out pkt, inout H hdr, in M meta, in pna_main_output_metadata_t ostd) {
    apply { }
}
PNA_NIC(P(), C(), D()) main;
// TRUE: "value" : "0x01"
// TRUE-NOT: "value" : "0x02"
// FALSE: "value" : "0x02"
// FALSE-NOT: "value" : "0x01"
