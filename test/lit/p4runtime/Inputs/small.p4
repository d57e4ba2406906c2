// A small PNA program: one table with one action.
#include <core.p4>
#include <pna.p4>

header eth_h { bit<48> dst; bit<48> src; bit<16> type; }
struct headers_t { eth_h eth; }
struct meta_t { bit<8> x; }

parser P(packet_in pkt, out headers_t h, inout meta_t m,
         in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(h.eth); transition accept; }
}
control C(inout headers_t h, inout meta_t m, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    action fwd(PortId_t p) { send_to_port(p); }
    table t {
        key = { h.eth.dst : exact; }
        actions = { fwd; }
        default_action = fwd((PortId_t)1);
    }
    apply { t.apply(); }
}
control D(packet_out pkt, inout headers_t h, in meta_t m, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(h.eth); }
}
PNA_NIC(P(), C(), D()) main;
