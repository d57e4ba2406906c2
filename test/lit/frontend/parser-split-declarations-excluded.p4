// REQUIRES: p4include, pna-backend
// With MoveDeclarations excluded, a declaration stays among the statements
// of its parser state. A condition there (a "?:" made into an "if") splits
// the state in several: a declaration used after the split is refused where
// it is written, naming the pass; it was reported as not found at its use.
// One used before the split only compiles, as does the program in full.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %not %qzm-pna --excludeFrontendPasses MoveDeclarations -o %t/out.json %s 2>&1 \
// RUN:   | FileCheck --implicit-check-not=error: %s
// RUN: test ! -e %t/out.json
// RUN: %qzm-pna -o %t/full.json %s 2>&1 | FileCheck --allow-empty --check-prefix=FULL %s
// RUN: %veska-json-check %t/full.json
// FULL-NOT: {{.}}
#include <core.p4>
#include <pna.p4>

header h_t { bit<8> a; bit<8> b; bit<8> c; }
struct headers_t { h_t h; }
struct meta_t { bit<8> x; bit<8> y; }

parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.h);
        bit<8> before = hdr.h.c;
        meta.y = before;
        // CHECK: parser-split-declarations-excluded.p4([[# @LINE+1]]): [--Werror=unsupported] error: v: a declaration in a parser state that a condition splits into several states is moved out of the state only by MoveDeclarations, which cannot be excluded here
        bit<8> v = hdr.h.a;
        bit<8> w = hdr.h.b == 1 ? 8w1 : 8w2;
        meta.x = w + v;
        transition accept;
    }
}

control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    apply { hdr.h.a = meta.x; hdr.h.b = meta.y; }
}

control D(packet_out pkt, inout headers_t hdr, in meta_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}

PNA_NIC(P(), C(), D()) main;
