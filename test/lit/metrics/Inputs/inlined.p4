// As unused.p4, with the used action calling another one: the callee is
// inlined and vanishes, and is not counted as unused.
#include <core.p4>
#include <pna.p4>

header eth_t { bit<48> dst; bit<48> src; bit<16> type; }
struct headers_t { eth_t eth; }
struct meta_t { bit<8> m; }

parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.eth); transition accept; }
    state orphan { transition accept; }
}
control C(inout headers_t hdr, inout meta_t meta,
          in pna_main_input_metadata_t istd, inout pna_main_output_metadata_t ostd) {
    action inner() { meta.m = 1; }
    action used() { inner(); }
    action unused() { meta.m = 2; }
    table t { key = { hdr.eth.dst : exact; } actions = { used; NoAction; } }
    apply {
        t.apply();
        if (hdr.eth.type == 1) { } else { }
    }
}
control D(packet_out pkt, inout headers_t hdr, in meta_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.eth); }
}
PNA_NIC(P(), C(), D()) main;
