// REQUIRES: p4include, pna-backend
// A digest of a struct that holds a header stack lists the fields of each
// element of the stack: a learn list holds fields only, and the stack as a
// whole once stood there, which the NIC refuses.
// RUN: %qzm-pna -o %t.json %s 2>&1 | FileCheck --allow-empty --check-prefix=QUIET %s
// RUN: FileCheck %s < %t.json
// QUIET-NOT: {{error:|warning:}}
// CHECK: "learn_lists" : [
// CHECK: "elements" : [
// CHECK: "value" : ["h", "a"]
// CHECK: "value" : ["h", "b"]
// CHECK: "value" : ["s[0]", "a"]
// CHECK: "value" : ["s[0]", "b"]
// CHECK: "value" : ["s[1]", "a"]
// CHECK: "value" : ["s[1]", "b"]
// CHECK-NEXT: }
// CHECK-NEXT: ]
#include <core.p4>
#include <pna.p4>
header h_t { bit<8> a; bit<16> b; }
struct headers_t { h_t h; h_t[2] s; }
struct meta_t { bit<8> x; }
parser P(packet_in pkt, out headers_t hdr, inout meta_t meta, in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}
control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd, inout pna_main_output_metadata_t ostd) {
    Digest<headers_t>() dg;
    apply { meta.x = hdr.h.a; dg.pack(hdr); }
}
control D(packet_out pkt, inout headers_t hdr, in meta_t meta, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); pkt.emit(hdr.s); }
}
PNA_NIC(P(), C(), D()) main;
