// A table applied in the key of another table.
#include <core.p4>
#include <pna.p4>
header h_t { bit<8> a; bit<8> b; bit<8> c; }
struct H { h_t h; }
struct M { }
parser P(packet_in pkt, out H hdr, inout M meta, in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; } }
control C(inout H hdr, inout M meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    action set(bit<8> v) { hdr.h.b = v; }
    table inner { key = { hdr.h.c : exact; } actions = { NoAction; } }
    table outer {
        key = { inner.apply().hit : exact @name("inner_hit"); }
        actions = { set; NoAction; }
    }
    apply { outer.apply(); } }
control D(packet_out pkt, inout H hdr, in M meta, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); } }
PNA_NIC(P(), C(), D()) main;
