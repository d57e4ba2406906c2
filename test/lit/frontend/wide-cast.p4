// REQUIRES: p4include
// A cast of a constant to a type wider than the compiler supports is
// reported at the type, and the value is never made (2^2147483647 would
// not fit in memory: the compiler hung).
// RUN: %not %qzm-pna %s 2>&1 | FileCheck --implicit-check-not=error: %s
// CHECK: wide-cast.p4([[# @LINE+11]]): [--Werror=unsupported] error: bit<2147483647>: Compiler only supports widths up to 2048
#include <core.p4>
#include <pna.p4>
header h_t { bit<8> a; }
struct H { h_t h; }
struct M { }
parser P(packet_in pkt, out H hdr, inout M m, in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}
control C(inout H hdr, inout M m, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    apply { hdr.h.a = (bit<8>)(((bit<2147483647>)-1) >> 3000); }
}
control D(packet_out pkt, inout H hdr, in M m, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}
PNA_NIC(P(), C(), D()) main;
