// REQUIRES: p4include, pna-backend
// A field read from a header that a function returns, or from a header in a
// struct it returns, is warned about once, where the program reads it, and
// names the call as written: the compiler's temporary for the result (tmp)
// was named, with no position and twice for a header returned whole.
// RUN: %qzm-pna -o %t.json %s 2>&1 | FileCheck --implicit-check-not=warning %s
// CHECK: def-use-call-result-header.p4([[# @LINE+19]]): [--Wwarn=invalid-header] warning: accessing a field of a potentially invalid header mk(hdr.h.a)
// CHECK: def-use-call-result-header.p4([[# @LINE+19]]): [--Wwarn=invalid-header] warning: accessing a field of a potentially invalid header wrap(hdr.h.a).h
// CHECK: def-use-call-result-header.p4([[# @LINE+19]]): [--Wwarn=invalid-header] warning: accessing a field of an invalid header none()
#include <core.p4>
#include <pna.p4>
header h_t { bit<8> a; bit<8> b; }
struct w_t { h_t h; }
struct headers_t { h_t h; }
struct meta_t { bit<8> m; }
h_t mk(in bit<8> v) { h_t x; if (v == 1) { x.setValid(); x.a = v; } return x; }
w_t wrap(in bit<8> v) { w_t x; if (v == 1) { x.h.setValid(); x.h.a = v; } return x; }
h_t none() { h_t x; x.setInvalid(); return x; }
parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}
control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    apply {
        hdr.h.b = mk(hdr.h.a).a;
        hdr.h.b = hdr.h.b + wrap(hdr.h.a).h.a;
        hdr.h.a = none().a;
    }
}
control D(packet_out pkt, inout headers_t hdr, in meta_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}
PNA_NIC(P(), C(), D()) main;
