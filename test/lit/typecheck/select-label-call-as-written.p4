// REQUIRES: p4include, pna-backend
// A call as a select label is refused quoting it as written: the compiler's
// form left out its type arguments ("pkt.lookahead()").
// RUN: %not %qzm-pna -o %t.json %s 2>&1 | FileCheck %s
// CHECK: select-label-call-as-written.p4(13): {{.*}}error: pkt.lookahead<bit<8>>(): no function calls allowed in this context
#include <core.p4>
#include <pna.p4>
header h_t { bit<8> a; }
struct headers_t { h_t h; }
struct meta_t { }
parser P(packet_in pkt, out headers_t hdr, inout meta_t m, in pna_main_parser_input_metadata_t istd) {
    state start {
        transition select(pkt.lookahead<bit<8>>()) { pkt.lookahead<bit<8>>(): accept; default: accept; }
    }
}
control C(inout headers_t hdr, inout meta_t m, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    apply { }
}
control D(packet_out pkt, inout headers_t hdr, in meta_t m, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}
PNA_NIC(P(), C(), D()) main;
