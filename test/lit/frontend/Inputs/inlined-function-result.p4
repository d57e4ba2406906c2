#include <core.p4>
#include <pna.p4>
header hh_t { bit<8> a; bit<8> b; }
struct H { hh_t h; hh_t v; }
struct M { bit<16> x; bool c; }
bit<16> flen(in H hdr) {
    bit<16> l2 = hdr.v.isValid() ? 16w18 : 16w14;
    if (hdr.h.isValid()) { return l2 + 1; }
    return 64;
}
parser P(packet_in pkt, out H hdr, inout M meta, in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; } }
control C(inout H hdr, inout M meta, in pna_main_input_metadata_t istd, inout pna_main_output_metadata_t ostd) {
    apply { meta.x = flen(hdr); } }
control D(packet_out pkt, inout H hdr, in M meta, in pna_main_output_metadata_t ostd) { apply { pkt.emit(hdr.h); } }
PNA_NIC(P(), C(), D()) main;
