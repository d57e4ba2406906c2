// REQUIRES: p4include, pna-backend
// A field read from a header that a function returns is warned about once,
// where the program reads it, naming the call as written also when spaces,
// a line break or a comment stand around the dot before the field: the
// compiler's temporary for the result (tmp) was named twice, with no position.
// RUN: %qzm-pna -o %t.json %s 2>&1 | FileCheck --implicit-check-not=warning %s
// CHECK: def-use-call-result-spacing.p4([[# @LINE+18]]): [--Wwarn=invalid-header] warning: accessing a field of a potentially invalid header mk(hdr.h.a){{$}}
// CHECK: def-use-call-result-spacing.p4([[# @LINE+18]]): [--Wwarn=invalid-header] warning: accessing a field of a potentially invalid header mk(hdr.h.b){{$}}
// CHECK: def-use-call-result-spacing.p4([[# @LINE+19]]): [--Wwarn=invalid-header] warning: accessing a field of a potentially invalid header mk(hdr.h.a + 1){{$}}
#include <core.p4>
#include <pna.p4>
header h_t { bit<8> a; bit<8> b; }
struct headers_t { h_t h; }
struct meta_t { bit<8> m; }
h_t mk(in bit<8> v) { h_t x; if (v == 1) { x.setValid(); x.a = v; } return x; }
parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}
control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    apply {
        bit<8> x;
        bit<8> y;
        x = mk(hdr.h.a) . a;
        y = mk(hdr.h.b) /* the call's result */ .b;
        hdr.h.b = x + y +
                  mk(hdr.h.a + 1)
                      .a;
    }
}
control D(packet_out pkt, inout headers_t hdr, in meta_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}
PNA_NIC(P(), C(), D()) main;
