#include <core.p4>
#include <pna.p4>
header e_t { bit<48> d; bit<48> s; bit<16> t; }
struct hs_t { e_t e; e_t o; }
struct m_t { bool k; }
parser P(packet_in pkt, out hs_t hdr, inout m_t meta, in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.e); transition accept; }
}
control C(inout hs_t hdr, inout m_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    action enc(bit<48> d, bit<48> s) { hdr.o = { d, s, 16w0x800 }; }
    table t { key = { hdr.e.t : exact; } actions = { enc; NoAction; } default_action = NoAction(); }
    apply { t.apply(); }
}
control D(packet_out pkt, inout hs_t hdr, in m_t meta, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.o); pkt.emit(hdr.e); }
}
PNA_NIC(P(), C(), D()) main;
