// REQUIRES: p4include
// A width literal whose width is over the limit is refused once, at the
// literal, naming it as written; a width too long for any number saturates.
// RUN: %not %qzm-pna -o %t.json %s 2>&1 | FileCheck %s --implicit-check-not=error:
#include <core.p4>
#include <pna.p4>
header h_t { bit<8> a; bit<8> b; }
struct H { h_t h; }
struct M { bit<8> m; }
parser P(packet_in pkt, out H hdr, inout M meta, in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; } }
control C(inout H hdr, inout M meta, in pna_main_input_metadata_t istd, inout pna_main_output_metadata_t ostd) {
    apply {
        hdr.h.a = (bit<8>)3000w1;
// CHECK-DAG: width-literal-too-large.p4([[# @LINE-1]]): [--Werror=overlimit] error: 3000w1: 3000 size too large
        hdr.h.b = (bit<8>)99999999999999999999999s0x1;
// CHECK-DAG: width-literal-too-large.p4([[# @LINE-1]]): [--Werror=overlimit] error: 99999999999999999999999s0x1: 9223372036854775807 size too large
    }
}
control D(packet_out pkt, inout H hdr, in M meta, in pna_main_output_metadata_t ostd) { apply { pkt.emit(hdr.h); } }
PNA_NIC(P(), C(), D()) main;
// CHECK-DAG: error: 2 errors encountered, aborting compilation
