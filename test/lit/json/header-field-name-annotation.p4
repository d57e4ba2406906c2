// REQUIRES: p4include, pna-backend
// A header field renamed with @name is written under that name in its
// header type, as every reference to it is; the type once kept the declared
// name, so the NIC refused the references.
// RUN: %qzm-pna -o %t.json %s 2>&1 | FileCheck --allow-empty --check-prefix=QUIET %s
// RUN: FileCheck %s < %t.json
// QUIET-NOT: {{error:|warning:}}
// CHECK: "name" : "h_t",
// CHECK: "fields" : [
// CHECK-NEXT: ["a", 8, false],
// CHECK-NEXT: ["q", 8, false]
// CHECK-NEXT: ]
// CHECK-NOT: ["h", "b"]
// CHECK: "value" : ["h", "q"]
// CHECK-NOT: ["h", "b"]
// CHECK: "value" : ["y", "q"]
#include <core.p4>
#include <pna.p4>
header h_t { bit<8> a; @name("q") bit<8> b; }
struct headers_t { h_t h; @name("y") h_t h2; }
struct meta_t { @name("mm") bit<8> m; bit<8> n; }
parser P(packet_in pkt, out headers_t hdr, inout meta_t meta, in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); pkt.extract(hdr.h2); transition accept; }
}
control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd, inout pna_main_output_metadata_t ostd) {
    action set(bit<8> v) { meta.m = v; }
    table t { key = { hdr.h.b : exact; meta.m : exact; } actions = { set; NoAction; } }
    apply { hdr.h.b = hdr.h2.a; meta.n = hdr.h2.b; t.apply(); hdr.h.a = meta.m; }
}
control D(packet_out pkt, inout headers_t hdr, in meta_t meta, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); pkt.emit(hdr.h2); }
}
PNA_NIC(P(), C(), D()) main;
