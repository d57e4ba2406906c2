#include <core.p4>
#include <pna.p4>
header h_t { bit<8> a; bit<8> b; }
struct hs_t { h_t h; h_t g; }
struct m_t { }
parser P(packet_in pkt, out hs_t hdr, inout m_t m, in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}
control C(inout hs_t hdr, inout m_t m, in pna_main_input_metadata_t istd, inout pna_main_output_metadata_t ostd) {
    apply { }
}
control D(packet_out pkt, inout hs_t hdr, in m_t m, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h.a == 1 ? hdr.h : hdr.g); }
}
PNA_NIC(P(), C(), D()) main;
