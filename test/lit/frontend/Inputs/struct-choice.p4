// A struct value chosen by a conditional expression.
#include <core.p4>
#include <pna.p4>
header h_t { bit<8> a; bit<8> b; }
struct S { bit<8> x; bit<8> y; }
struct H { h_t h; }
struct M { S s; S t; }
parser P(packet_in pkt, out H hdr, inout M meta, in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; } }
control C(inout H hdr, inout M meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    apply {
        S chosen = hdr.h.a == 0 ? meta.s : meta.t;
        hdr.h.b = chosen.y;
    } }
control D(packet_out pkt, inout H hdr, in M meta, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); } }
PNA_NIC(P(), C(), D()) main;
