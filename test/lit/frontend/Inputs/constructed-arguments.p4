// Sub-parsers and sub-controls given as constructor arguments, one by its
// instance's name and one constructed in the argument (the parser's only
// with -DPARSER, the control's only without).
#include <core.p4>
#include <pna.p4>
header h_t { bit<8> a; bit<8> b; }
struct H { h_t h; h_t[2] st; }
struct M { }
parser Sub_t(packet_in pkt, inout H hdr);
parser SubA(packet_in pkt, inout H hdr) {
    state start { pkt.extract(hdr.st.next); transition accept; } }
parser SubB(packet_in pkt, inout H hdr)(bit<8> k) {
    state start { pkt.extract(hdr.st.next); hdr.h.b = k; transition accept; } }
parser Both(packet_in pkt, inout H hdr)(Sub_t s, Sub_t t) {
    state start { s.apply(pkt, hdr); t.apply(pkt, hdr); transition accept; } }
parser P(packet_in pkt, out H hdr, inout M meta, in pna_main_parser_input_metadata_t istd) {
    SubA() a;
#ifdef PARSER
    Both(a, SubB(5)) both;
#else
    SubB(5) b;
    Both(a, b) both;
#endif
    state start { pkt.extract(hdr.h); both.apply(pkt, hdr); transition accept; } }
control Ctl_t(inout H hdr);
control SetA(inout H hdr) { apply { hdr.h.a = 9; } }
control SetB(inout H hdr)(bit<8> v) { apply { hdr.h.b = v; } }
control Pair(inout H hdr)(Ctl_t i, Ctl_t j) { apply { i.apply(hdr); j.apply(hdr); } }
control C(inout H hdr, inout M meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    SetA() sa;
#ifdef PARSER
    SetB(5) sb;
    Pair(sa, sb) pair;
#else
    Pair(sa, SetB(5)) pair;
#endif
    apply { pair.apply(hdr); } }
control D(packet_out pkt, inout H hdr, in M meta, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); pkt.emit(hdr.st); } }
PNA_NIC(P(), C(), D()) main;
