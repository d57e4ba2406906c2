// Negations, casts, slices and concatenations are lowered before the
// expressions are written; table keys are left alone.
// REQUIRES: p4-parser, p4include
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json --top4 LowerExpressions --dump %t %s
// RUN: ls %t | FileCheck --check-prefix=DUMPS %s
// RUN: cat %t/*LowerExpressions*.p4 | FileCheck %s
// The dumps hang on the back end's own list, not on its conversion steps.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json --top4 DiscoverStructure,InspectPnaProgram,ConvertPnaToJson --dump %t %s
// RUN: ls %t | FileCheck --check-prefix=NODUMP %s
// DUMPS: lower-expressions-0001-P4::PassManager_5_LowerExpressions.p4
// DUMPS-NOT: .p4
// NODUMP-NOT: .p4
// CHECK:      action lower() {
// CHECK-NEXT:   meta.narrow = (bit<8>)(hdr.h.x & (16w1 << 8) - 16w1);
// CHECK-NEXT:   meta.wide = (bit<32>)hdr.h.x;
// CHECK-NEXT:   meta.signed16 = (int<16>)hdr.h.x;
// CHECK-NEXT:   meta.b = hdr.h.f != 1w0;
// CHECK-NEXT:   meta.bit1 = (hdr.h.y == 8w3 ? 1w1 : 1w0);
// CHECK-NEXT:   meta.neg = 8w0 - hdr.h.y;
// CHECK-NEXT:   meta.low = (bit<8>)hdr.h.x;
// CHECK-NEXT:   meta.high = (bit<8>)(hdr.h.x >> 8);
// CHECK-NEXT:   meta.part = (bit<4>)(int<4>)(hdr.h.s >> 4);
// CHECK-NEXT:   meta.both = (bit<12>)hdr.h.y << 4 | (bit<12>)hdr.h.n & 12w0xf;
// CHECK-NEXT: }
#include <core.p4>
#include <pna.p4>

header h_t {
    bit<16> x;
    bit<8>  y;
    bit<4>  n;
    int<8>  s;
    bit<1>  f;
}

struct headers_t {
    h_t h;
}

struct metadata_t {
    bit<8>  narrow;
    bit<32> wide;
    int<16> signed16;
    bool    b;
    bit<1>  bit1;
    bit<8>  neg;
    bit<8>  low;
    bit<8>  high;
    bit<4>  part;
    bit<12> both;
}

parser P(packet_in pkt, out headers_t hdr, inout metadata_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.h);
        transition accept;
    }
}

control C(inout headers_t hdr, inout metadata_t meta,
          in pna_main_input_metadata_t istd, inout pna_main_output_metadata_t ostd) {
    action lower() {
        meta.narrow = (bit<8>)hdr.h.x;
        meta.wide = (bit<32>)hdr.h.x;
        meta.signed16 = (int<16>)hdr.h.x;
        meta.b = (bool)hdr.h.f;
        meta.bit1 = (bit<1>)(hdr.h.y == 3);
        meta.neg = -hdr.h.y;
        meta.low = hdr.h.x[7:0];
        meta.high = hdr.h.x[15:8];
        meta.part = hdr.h.s[7:4];
        meta.both = hdr.h.y ++ hdr.h.n;
    }
    table t {
        key = { hdr.h.y: exact; }
        actions = { lower; }
        default_action = lower();
    }
    apply {
        t.apply();
    }
}

control D(packet_out pkt, inout headers_t hdr, in metadata_t meta,
          in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.h);
    }
}

PNA_NIC(P(), C(), D()) main;
