// REQUIRES: p4include, pna-backend
// Inside a struct, header or serializable enum declaration its fields and
// members name no value: a stack size, a field width or a member's value
// written with the name of an earlier field or member reads the constant of
// that name (N, W, TCP | UDP).
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s 2>&1 | FileCheck --allow-empty --implicit-check-not=warning --implicit-check-not=error %s
// RUN: %veska-json-check %t/out.json
// RUN: FileCheck --check-prefix=JSON --input-file=%t/out.json %s
// JSON:      "name" : "g_t",
// JSON-NEXT: "id" : {{[0-9]+}},
// JSON-NEXT: "fields" : [
// JSON-NEXT:   ["W", 8, false],
// JSON-NEXT:   ["x", 8, false]
// JSON:      "header_stacks" : [
// JSON:        "size" : 2,
// JSON:      "value" : ["h", "b"]
// JSON:      "value" : "0x17"
#include <core.p4>
#include <pna.p4>
const bit<32> N = 2;
const bit<32> W = 8;
const bit<8> TCP = 6;
const bit<8> UDP = 17;
header h_t { bit<8> a; bit<8> b; }
struct s_t { bit<8> N; h_t[N] st; }
header g_t { bit<(W)> W; bit<(W)> x; }
enum bit<8> Proto { UDP = UDP, TCP = TCP, ANY = TCP | UDP }
struct headers_t { h_t h; }
struct meta_t { bit<8> m; }
parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}
control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    s_t s;
    g_t g;
    apply {
        s.N = 1; s.st[1].setValid(); s.st[1].a = s.N + hdr.h.a;
        g.setValid(); g.W = 3; g.x = s.st[1].a;
        hdr.h.a = g.W + g.x;
        hdr.h.b = (bit<8>)Proto.ANY;
    }
}
control D(packet_out pkt, inout headers_t hdr, in meta_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}
PNA_NIC(P(), C(), D()) main;
