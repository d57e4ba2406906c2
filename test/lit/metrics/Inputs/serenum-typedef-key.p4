// A table keyed on a serializable enum declared over a typedef.
#include <core.p4>
#include <pna.p4>
typedef bit<8> T8;
enum T8 SE { X = 1 }
struct H { }
struct M { SE e; }
parser P(packet_in pkt, out H hdr, inout M m, in pna_main_parser_input_metadata_t istd) {
    state start { transition accept; }
}
control C(inout H hdr, inout M m, in pna_main_input_metadata_t istd, inout pna_main_output_metadata_t ostd) {
    table t { key = { m.e : exact; } actions = { NoAction; } }
    apply { t.apply(); }
}
control D(packet_out pkt, inout H hdr, in M m, in pna_main_output_metadata_t ostd) {
    apply { }
}
PNA_NIC(P(), C(), D()) main;
