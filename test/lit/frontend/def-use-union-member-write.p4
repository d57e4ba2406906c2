// REQUIRES: p4include, pna-backend
// Assigning one member of a header union makes the other members invalid:
// a test of another member's validity reads that assignment, which is not
// dead even though the member is written again later.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s
// RUN: %veska-json-check %t/out.json
// RUN: python3 -c "import json, sys; [print(a['name'], *[p['op'] for p in a['primitives']]) for a in json.load(open(sys.argv[1]))['actions']]" %t/out.json | FileCheck %s
// Both assignments of u.h1 stay, each with what it does to u.h2.
// CHECK-DAG: assign_header remove_header
// CHECK-DAG: assign_header remove_header
// CHECK-DAG: assign_header remove_header
// CHECK-DAG: assign_header remove_header
#include <core.p4>
#include <pna.p4>

header h_t { bit<8> a; bit<8> b; }
header_union u_t { h_t h1; h_t h2; }
struct headers_t { h_t h; u_t u; }
struct meta_t { bit<8> x; }
parser P(packet_in pkt, out headers_t hdr, inout meta_t meta, in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); pkt.extract(hdr.u.h2); transition accept; }
}
control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    apply {
        hdr.u.h1 = hdr.h;
        if (hdr.u.h2.isValid()) { hdr.h.b = 1; }
        hdr.u.h1 = hdr.h;
        // A header moved between members: the test reads the move.
        hdr.u.h2 = hdr.u.h1;
        if (hdr.u.h1.isValid()) { hdr.h.a = 2; }
        hdr.u.h2 = hdr.h;
    }
}
control D(packet_out pkt, inout headers_t hdr, in meta_t meta, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr); }
}
PNA_NIC(P(), C(), D()) main;
