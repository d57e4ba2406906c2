// REQUIRES: p4include, pna-backend
// A noWarn annotation of an inlined control silences the warnings of its
// own body only: the caller's statements keep theirs, also when the caller
// has a noWarn annotation of another kind.
// RUN: %qzm-pna -o %t.json %s 2>&1 | FileCheck %s --implicit-check-not=warning:
// RUN: %veska-json-check %t.json
#include <core.p4>
#include <pna.p4>
header h_t { bit<8> a; bit<8> b; }
struct headers_t { h_t h; h_t i; }
struct meta_t { bit<8> u; }
parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); pkt.extract(hdr.i); transition accept; }
}
@noWarn("invalid-header")
control Sub(inout headers_t hdr) {
    apply { hdr.i.setInvalid(); hdr.h.b = hdr.i.b; }
}
@noWarn("uninitialized-use")
control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    Sub() sub;
    apply {
        sub.apply(hdr);
        // CHECK: callee-no-warn-stays-in-callee.p4([[@LINE+1]]): [--Wwarn=invalid-header] warning: accessing a field of an invalid header hdr.i
        hdr.h.a = hdr.i.a;
    }
}
control D(packet_out pkt, inout headers_t hdr, in meta_t meta, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}
PNA_NIC(P(), C(), D()) main;
