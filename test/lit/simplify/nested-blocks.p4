// REQUIRES: p4include, pna-backend
// Blocks that group only statements melt into the block or parser state
// holding them, however deep they nest, in statement order. A block that
// stays (one with an annotation its holder lacks, a switch case's, a block
// with a declaration, the body of an action) still takes in the blocks
// below it; a block left with one statement gives way to it, and one with
// none to an empty statement. A block inside a block that melts is judged
// by the holder it has before the melt.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json --top4 DoSimplifyControlFlow --dump %t %s
// RUN: FileCheck %s < %t/nested-blocks-0001-SimplifyControlFlow_0_DoSimplifyControlFlow.p4
#include <core.p4>
#include <pna.p4>

header h_t { bit<8> a; bit<8> b; }
struct headers_t { h_t h; }
struct meta_t { bit<8> m; bit<8> n; }

// CHECK-LABEL: state start {
// CHECK-NEXT:    pkt.extract<h_t>(hdr.h);
// CHECK-NEXT:    meta.m = 8w1;
// CHECK-NEXT:    meta.n = 8w2;
// CHECK-NEXT:    meta.m = 8w3;
// CHECK-NEXT:    meta.n = 8w4;
// CHECK-NEXT:    @atomic {
// CHECK-NEXT:      meta.n = 8w5;
// CHECK-NEXT:      meta.m = 8w6;
// CHECK-NEXT:    }
// CHECK-NEXT:    transition accept;
parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.h);
        { meta.m = 1; { meta.n = 2; { } meta.m = 3; } }
        { { { meta.n = 4; } } }
        @atomic { meta.n = 5; { { meta.m = 6; } } }
        transition accept;
    }
}

// CHECK-LABEL: action act() {
// CHECK-NEXT:    meta.m = 8w20;
// CHECK-NEXT:    meta.n = 8w21;
// CHECK-NEXT:  }
// CHECK-LABEL: apply {
// CHECK-NEXT:    meta.m = 8w1;
// CHECK-NEXT:    meta.m = 8w2;
// CHECK-NEXT:    meta.n = 8w3;
// CHECK-NEXT:    meta.m = 8w4;
// CHECK-NEXT:    meta.n = 8w5;
// CHECK-NEXT:    meta.m = 8w6;
// CHECK-NEXT:    @atomic {
// CHECK-NEXT:      meta.m = 8w7;
// CHECK-NEXT:      meta.n = 8w8;
// CHECK-NEXT:      meta.m = 8w9;
// CHECK-NEXT:    }
// CHECK-NEXT:    @atomic {
// CHECK-NEXT:      meta.n = 8w30;
// CHECK-NEXT:      meta.m = 8w31;
// CHECK-NEXT:      @atomic {
// CHECK-NEXT:        meta.n = 8w32;
// CHECK-NEXT:        meta.m = 8w33;
// CHECK-NEXT:      }
// CHECK-NEXT:      meta.n = 8w34;
// CHECK-NEXT:    }
// CHECK-NEXT:    if (hdr.h.a == 8w1) {
// CHECK-NEXT:      meta.m = 8w10;
// CHECK-NEXT:    }
// CHECK-NEXT:    if (hdr.h.a == 8w2) {
// CHECK-NEXT:      ;
// CHECK-NEXT:    } else {
// CHECK-NEXT:      meta.n = 8w11;
// CHECK-NEXT:    }
// CHECK-NEXT:    switch (t.apply().action_run) {
// CHECK-NEXT:      act: {
// CHECK-NEXT:        meta.m = 8w12;
// CHECK-NEXT:        meta.n = 8w13;
// CHECK-NEXT:      }
// CHECK-NEXT:    }
// CHECK-NEXT:    {
// CHECK-NEXT:      bit<8> x = hdr.h.b;
// CHECK-NEXT:      meta.m = x;
// CHECK-NEXT:      meta.n = x;
// CHECK-NEXT:    }
// CHECK-NEXT:  }
control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    action act() { { meta.m = 20; { meta.n = 21; } } }
    table t { key = { hdr.h.a : exact; } actions = { act; NoAction; } default_action = NoAction(); }
    apply {
        meta.m = 1;
        { meta.m = 2; { meta.n = 3; { meta.m = 4; } meta.n = 5; } meta.m = 6; }
        @atomic { meta.m = 7; { meta.n = 8; { meta.m = 9; } } }
        // The inner @atomic block's first holder has no annotation; it
        // stays, and takes in the plain block below it.
        @atomic { @atomic { meta.n = 30; { meta.m = 31; } }
                  { @atomic { meta.n = 32; { meta.m = 33; } } meta.n = 34; } }
        if (hdr.h.a == 1) { { { meta.m = 10; } } }
        if (hdr.h.a == 2) { { { } } } else { { meta.n = 11; { } } }
        switch (t.apply().action_run) {
            act: { { meta.m = 12; { meta.n = 13; } } }
        }
        { bit<8> x = hdr.h.b; { meta.m = x; { meta.n = x; } } }
    }
}

control D(packet_out pkt, inout headers_t hdr, in meta_t meta,
          in pna_main_output_metadata_t ostd) { apply { pkt.emit(hdr.h); } }
PNA_NIC(P(), C(), D()) main;
