// A method of an extern without a converter, called in the parser.
#include <core.p4>
#include <pna.p4>

extern Gauge {
    Gauge(bit<32> size);
    void poke(in bit<32> v);
}

header h_t { bit<32> a; bit<32> b; }
struct headers_t { h_t h; }
struct meta_t { bit<8> x; }

parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    Gauge(4) gauge;
    state start { pkt.extract(hdr.h); gauge.poke(hdr.h.a); transition accept; }
}

control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    apply { }
}

control D(packet_out pkt, inout headers_t hdr, in meta_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}

PNA_NIC(P(), C(), D()) main;
