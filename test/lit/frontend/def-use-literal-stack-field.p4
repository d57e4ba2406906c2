// REQUIRES: p4include, pna-backend
// An element of a header stack reached through a field of a struct written
// out in place, ((W){st = hdr.st, c = 1}).st[1], has no storage of its own to
// read: the def-use analysis takes what the literal's components read (it
// stopped the compiler with 'Compiler Bug: no locations known'), and a scalar
// field of the element is the stack's own, at a constant or a run-time
// index.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s 2>&1 | FileCheck --allow-empty --implicit-check-not=warning: --implicit-check-not=error: %s
// RUN: %veska-json-check %t/out.json
// RUN: FileCheck --check-prefix=JSON %s < %t/out.json
#include <core.p4>
#include <pna.p4>
header h_t { bit<8> a; bit<8> b; }
struct W { h_t[2] st; bit<8> c; }
struct headers_t { h_t h; h_t[2] st; }
struct meta_t { bit<8> m; }
parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); pkt.extract(hdr.st[0]); pkt.extract(hdr.st[1]); transition accept; }
}
control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    action set() { hdr.h.b = ((W){st = hdr.st, c = 2}).st[hdr.h.a[0:0]].a; }
    apply {
        hdr.h.a = ((W){st = hdr.st, c = 1}).st[1].b;
        set();
    }
}
control D(packet_out pkt, inout headers_t hdr, in meta_t meta, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}
PNA_NIC(P(), C(), D()) main;
// The action: h.b = st[h.a[0:0]].a; then the control: h.a = st[1].b.
// JSON: "op" : "assign",
// JSON-NEXT: "parameters" : [
// JSON-NEXT: {
// JSON-NEXT: "type" : "field",
// JSON-NEXT: "value" : ["h", "b"]
// JSON: "op" : "access_field",
// JSON: "op" : "dereference_header_stack",
// JSON-NEXT: "left" : {
// JSON-NEXT: "type" : "header_stack",
// JSON-NEXT: "value" : "st"
// JSON: "op" : "assign",
// JSON-NEXT: "parameters" : [
// JSON-NEXT: {
// JSON-NEXT: "type" : "field",
// JSON-NEXT: "value" : ["h", "a"]
// JSON-NEXT: },
// JSON-NEXT: {
// JSON-NEXT: "type" : "field",
// JSON-NEXT: "value" : ["st[1]", "b"]
