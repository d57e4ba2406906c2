// REQUIRES: p4include, pna-backend
// A message about the copy that a function's parameter becomes in its
// caller names the parameter as written (h), not the copy (h_0).
// RUN: %qzm-pna -o %t.json %s 2>&1 | FileCheck --implicit-check-not=h_0 %s
#include <core.p4>
#include <pna.p4>
header a_t { bit<8> x; bit<8> y; }
struct headers_t { a_t a; }
struct meta_t { bit<8> c; bool f; }
bit<8> first(in a_t h) { return h.x; }
parser P(packet_in pkt, out headers_t hdr, inout meta_t meta, in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.a); transition accept; }
}
control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    apply {
        if (meta.f) { hdr.a.setInvalid(); }
        meta.c = first(hdr.a);
// CHECK: parameter-copy-names.p4([[# @LINE - 1]]): [--Wwarn=invalid-header] warning: first(hdr.a): accessing a field of a potentially invalid header h
// CHECK: parameter-copy-names.p4([[# @LINE - 10]])
// CHECK-NEXT: bit<8> first(in a_t h) { return h.x; }
    }
}
control D(packet_out pkt, inout headers_t hdr, in meta_t meta, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.a); }
}
PNA_NIC(P(), C(), D()) main;
