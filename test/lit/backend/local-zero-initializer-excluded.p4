// REQUIRES: p4include, pna-backend
// With the front end's moving of initializers excluded, a parser's or
// control's own variable keeps its initial value in its declaration, and
// holds it from the start: no read of it may be uninitialized. An initial
// value of zero the back end takes as it is, so the program compiles
// without any diagnostic.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna --excludeFrontendPasses MoveInitializers -o %t/out.json %s 2>&1 \
// RUN:   | FileCheck --allow-empty %s
// RUN: %veska-json-check %t/out.json
// CHECK-NOT: {{.}}
#include <core.p4>
#include <pna.p4>

header h_t { bit<8> a; bit<8> b; bit<8> c; }
struct headers_t { h_t h; }
struct meta_t { bit<8> x; }

parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    bit<8> seen = 0;
    state start {
        pkt.extract(hdr.h);
        transition select(hdr.h.a) { 1: one; default: done; }
    }
    state one { seen = 1; transition done; }
    state done { meta.x = seen; transition accept; }
}

control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    bit<8> v = 0;
    bool hit = false;
    action take() { v = hdr.h.a; hit = true; }
    table t {
        key = { hdr.h.c : exact; }
        actions = { take; NoAction; }
        default_action = NoAction();
    }
    apply {
        t.apply();
        hdr.h.b = v;
        if (hit) { hdr.h.c = meta.x; }
    }
}

control D(packet_out pkt, inout headers_t hdr, in meta_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}

PNA_NIC(P(), C(), D()) main;
