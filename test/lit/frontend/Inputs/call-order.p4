#include <core.p4>
#include <pna.p4>

header h_t { bit<8> a; bit<8> b; bit<8> c; }
struct headers_t { h_t h; }
struct meta_t { bit<8> x; }

bit<8> bump(inout bit<8> v) {
    v = v + 1;
    return v;
}

bit<8> twice(in bit<8> v) { return v + v; }

bool set(out bit<8> x, in bit<8> v) {
    x = v;
    return v == 3;
}

parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}

control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    apply {
        hdr.h.b = bump(hdr.h.a);
        hdr.h.c = hdr.h.a + bump(hdr.h.a) + twice(hdr.h.b);
        if (set(meta.x, hdr.h.a)) { hdr.h.b = meta.x; }
    }
}

control D(packet_out pkt, inout headers_t hdr, in meta_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}

PNA_NIC(P(), C(), D()) main;
