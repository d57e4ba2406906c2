// One table followed by two different tables.
#include <core.p4>
#include <pna.p4>

header h_t { bit<32> a; bit<32> b; }
struct headers_t { h_t h; h_t[2] s; }
struct meta_t { bit<8> x; }

parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}

control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    action a1() { hdr.h.b = 1; }
    table t { key = { hdr.h.a: exact; } actions = { a1; } }
    table u { key = { hdr.h.a: exact; } actions = { a1; } }
    table v { key = { hdr.h.b: exact; } actions = { a1; } }
    apply {
        if (hdr.h.b == 1) { t.apply(); u.apply(); } else { t.apply(); v.apply(); }
    }
}
control D(packet_out pkt, inout headers_t hdr, in meta_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}

PNA_NIC(P(), C(), D()) main;
