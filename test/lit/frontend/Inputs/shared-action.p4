#include <core.p4>
#include <pna.p4>
struct H { }
struct M { bit<8> x; bit<8> y; }
parser P(packet_in pkt, out H hdr, inout M meta, in pna_main_parser_input_metadata_t istd) {
    state start { transition accept; } }
control C(inout H hdr, inout M meta, in pna_main_input_metadata_t istd, inout pna_main_output_metadata_t ostd) {
    action drop() { drop_packet(); }
    table t1 { key = { meta.x : exact; } actions = { drop; } }
    table t2 { key = { meta.y : exact; } actions = { drop; } }
    apply { t1.apply(); t2.apply(); } }
control D(packet_out pkt, inout H hdr, in M meta, in pna_main_output_metadata_t ostd) { apply { } }
PNA_NIC(P(), C(), D()) main;
