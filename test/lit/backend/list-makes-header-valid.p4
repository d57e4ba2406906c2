// A list assigned to a header makes it valid, without optimisation too:
// the header gets add_header before its fields are written.
// REQUIRES: p4include
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/opt.json %s
// RUN: FileCheck %s < %t/opt.json
// RUN: %qzm-pna -O0 -o %t/O0.json %s
// RUN: FileCheck %s < %t/O0.json
// CHECK:      "op" : "add_header",
// CHECK-NEXT: "parameters" : [
// CHECK-NEXT:   {
// CHECK-NEXT:     "type" : "header",
// CHECK-NEXT:     "value" : "h1"
// CHECK:      "source_fragment" : "hdr.h1"
#include <core.p4>
#include <pna.p4>
header a_t { bit<8> x; bit<8> y; }
struct headers_t { a_t h0; a_t h1; }
struct metadata_t { bit<8> m; }
parser P(packet_in pkt, out headers_t hdr, inout metadata_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h0); transition accept; }
}
control C(inout headers_t hdr, inout metadata_t meta,
          in pna_main_input_metadata_t istd, inout pna_main_output_metadata_t ostd) {
    apply { hdr.h1 = { 8w1, 8w2 }; }
}
control D(packet_out pkt, inout headers_t hdr, in metadata_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h0); pkt.emit(hdr.h1); }
}
PNA_NIC(P(), C(), D()) main;
