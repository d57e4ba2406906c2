// REQUIRES: p4include, pna-backend
// Two written arguments that share fields get one warning, at the first of
// them: each was warned of the other, the positions swapped.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s 2>&1 | FileCheck %s --implicit-check-not=warning:
// CHECK: aliasing-warning-once.p4([[# @LINE + 15]]): [--Wwarn=ordering] warning: hdr.h.a: 'out' argument has fields in common with hdr.h.a
// CHECK: aliasing-warning-once.p4([[# @LINE + 15]]): [--Wwarn=ordering] warning: hdr.h: 'out' argument has fields in common with hdr.h.b
#include <core.p4>
#include <pna.p4>

header h_t { bit<8> a; bit<8> b; }
struct H { h_t h; }
struct M { }

void f(inout bit<8> x, inout bit<8> y) { x = x + 1; y = y + 2; }
void g(inout h_t x, out bit<8> y) { x.a = 1; y = 2; }

control C(inout H hdr, inout M m, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    apply {
        f(hdr.h.a, hdr.h.a);
        g(hdr.h, hdr.h.b);
    }
}

parser P(packet_in pkt, out H hdr, inout M m, in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}

control D(packet_out pkt, inout H hdr, in M m, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}

PNA_NIC(P(), C(), D()) main;
