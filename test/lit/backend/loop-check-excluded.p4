// REQUIRES: p4include, pna-backend
// With the mid end's refusal of loops excluded, a loop in an apply block
// is still refused, by the back end, rather than dropped from the pipeline.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %not %qzm-pna --excludeMidendPasses P4::VESKA::CheckUnsupported -o %t/out.json %s 2>&1 \
// RUN:   | FileCheck --implicit-check-not=error: %s
// RUN: test ! -e %t/out.json
#include <core.p4>
#include <pna.p4>

header h_t { bit<8> a; }
struct headers_t { h_t h; }
struct meta_t { bit<8> x; }

parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}

control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    apply {
        bit<8> i;
        // CHECK: loop-check-excluded.p4([[# @LINE+1]]): [--Werror=unsupported] error: VESKA does not support loops
        for (i = 0; i < 4; i = i + 1) { hdr.h.a = hdr.h.a + i; }
        // CHECK: loop-check-excluded.p4([[# @LINE+1]]): [--Werror=unsupported] error: VESKA does not support loops
        for (bit<8> j in 1 .. 3) { hdr.h.a = hdr.h.a ^ j; }
        meta.x = i;
    }
}

control D(packet_out pkt, inout headers_t hdr, in meta_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}

PNA_NIC(P(), C(), D()) main;
