// REQUIRES: p4include, pna-backend
// A for condition is tested before every iteration, so a call in it can be
// computed neither once before the loop nor inside the body, after the test:
// it is refused at the condition, and nothing is said about temporaries
// (the directory is stripped from the messages: the checkout's path may hold
// any word).
// RUN: %not %qzm-pna %s 2>&1 | sed 's|^[^ ]*/||' | FileCheck %s --implicit-check-not=tmp
// CHECK: for-condition-side-effects.p4([[# @LINE+12]]):{{.*}} error: Side effects in for condition not supported
#include <core.p4>
#include <pna.p4>
extern bit<8> f(in bit<8> v);
struct H { }
struct M { bit<8> m; }
parser P(packet_in pkt, out H hdr, inout M meta, in pna_main_parser_input_metadata_t istd) {
    state start { transition accept; }
}
control C(inout H hdr, inout M meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    apply {
        for (bit<8> i = 0; i < f(meta.m); i = i + 1) { meta.m = meta.m + 1; }
    }
}
control D(packet_out pkt, inout H hdr, in M meta, in pna_main_output_metadata_t ostd) {
    apply { }
}
PNA_NIC(P(), C(), D()) main;
