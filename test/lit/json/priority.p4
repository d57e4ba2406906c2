// REQUIRES: p4include, pna-backend
// An entry's own priority annotation replaces its position's priority; the
// others keep theirs.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s
// RUN: grep '"priority"' %t/out.json | FileCheck %s
// CHECK:      "priority" : 1
// CHECK-NEXT: "priority" : 10
// CHECK-NEXT: "priority" : 3
#include <core.p4>
#include <pna.p4>

header h_t { bit<8> x; bit<8> y; }
struct headers_t { h_t h; }
struct meta_t { bit<8> m; }

parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}

control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    action hit() { hdr.h.y = 1; }
    table t {
        key = { hdr.h.x: ternary; }
        actions = { hit; }
        const entries = {
            (1 &&& 0xff): hit();
            (2 &&& 0xff): hit() @priority(10);
            (3 &&& 0xff): hit();
        }
    }
    apply { t.apply(); }
}

control D(packet_out pkt, inout headers_t hdr, in meta_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}

PNA_NIC(P(), C(), D()) main;
