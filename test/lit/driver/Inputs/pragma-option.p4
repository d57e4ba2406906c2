// A program whose only option pragma is OPTION, replaced by the test.
#include <core.p4>
#include <pna.p4>
@command_line(OPTION) const bit<8> cz = 1;
struct H { }
struct M { bit<8> m; }
parser P(packet_in pkt, out H hdr, inout M meta, in pna_main_parser_input_metadata_t istd) {
    state start { transition accept; }
}
control C(inout H hdr, inout M meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    apply { }
}
control D(packet_out pkt, inout H hdr, in M meta, in pna_main_output_metadata_t ostd) {
    apply { }
}
PNA_NIC(P(), C(), D()) main;
