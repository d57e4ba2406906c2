// REQUIRES: p4include
// The table made for a direct action call is named after the action as it
// is named now (the front end has made fwd_3 the local fwd_0): a free name
// keeps its own numeric suffix, and only a taken one gets a fresh variant.
// RUN: %qzm-pna -o %t.json %s
// RUN: FileCheck %s --input-file %t.json
// CHECK: "name" : "C.fwd_3"
// CHECK: "name" : "tbl_fwd_0"
// CHECK: "name" : "tbl_fwd_1"
// CHECK: "name" : "tbl_fwd_2"
#include <core.p4>
#include <pna.p4>
struct H { }
struct M { bit<8> m; }
parser P(packet_in pkt, out H hdr, inout M meta, in pna_main_parser_input_metadata_t istd) {
    state start { transition accept; }
}
control C(inout H hdr, inout M meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    action fwd_3() { meta.m = 1; }
    apply {
        fwd_3();
        fwd_3();
        fwd_3();
    }
}
control D(packet_out pkt, inout H hdr, in M meta, in pna_main_output_metadata_t ostd) { apply { } }
PNA_NIC(P(), C(), D()) main;
