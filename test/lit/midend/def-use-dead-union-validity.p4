// REQUIRES: p4include, pna-backend
// A dead store whose value asks a header union's validity leaves nothing
// behind, as one asking a header's does: the test has no effect. It once
// stayed as a bare call statement, which stopped the back end's parser
// conversion ("Unexpected built-in method").
// RUN: %qzm-pna -o %t.json %s 2>&1 | FileCheck --allow-empty %s
// RUN: FileCheck --check-prefix=JSON %s < %t.json
// CHECK-NOT: {{.}}
// JSON: "parse_states"
// JSON-NOT: "primitive"
// JSON: "op" : "set"
// JSON-NOT: "primitive"
// JSON: "pipelines"
#include <core.p4>
#include <pna.p4>
header a_t { bit<8> x; }
header_union u_t { a_t a; }
struct headers_t { u_t u; }
struct metadata_t { bit<8> idx; }
parser P(packet_in pkt, out headers_t hdr, inout metadata_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start {
        meta.idx = (hdr.u.isValid() ? 8w1 : 8w2) + 8w1;
        transition s2;
    }
    state s2 {
        meta.idx = 8w7;
        transition accept;
    }
}
control C(inout headers_t hdr, inout metadata_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    apply { hdr.u.a.x = meta.idx; }
}
control D(packet_out pkt, inout headers_t hdr, in metadata_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr); }
}
PNA_NIC(P(), C(), D()) main;
