// REQUIRES: p4include, pna-backend
// A header assigned a literal that reads the header itself goes through a
// temporary; the literal is a valid header, so the temporary is made valid
// before its fields are set, and the copy back leaves the target valid.
// (The temporary once stayed invalid: the target became invalid, and a key
// read from the temporary looked up 0.)
// RUN: %qzm-pna -o %t.json %s
// RUN: FileCheck %s < %t.json
// CHECK:      "op" : "add_header"
// CHECK:      "op" : "add_header"
// CHECK-NEXT: "parameters" : [
// CHECK-NEXT:   {
// CHECK-NEXT:     "type" : "header",
// CHECK-NEXT:     "value" : "tmp"
// CHECK:      "op" : "assign"
// CHECK:      "value" : ["tmp", "a"]
// CHECK:      "op" : "assign_header"
#include <core.p4>
#include <pna.p4>
header h_t { bit<8> a; bit<8> b; }
struct headers_t { h_t h; }
struct metadata_t { bit<8> x; }
parser P(packet_in pkt, out headers_t hdr, inout metadata_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}
control C(inout headers_t hdr, inout metadata_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    table t {
        key = { hdr.h.a : exact; }
        actions = { NoAction; }
    }
    apply {
        hdr.h = {meta.x, hdr.h.a};
        t.apply();
    }
}
control D(packet_out pkt, inout headers_t hdr, in metadata_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr); }
}
PNA_NIC(P(), C(), D()) main;
