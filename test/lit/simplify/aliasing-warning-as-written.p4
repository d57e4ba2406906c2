// REQUIRES: p4include, pna-backend
// The warning about an out argument that shares fields with another
// argument quotes both as the program wrote them, not in the compiler's
// form, which shows a cast or a named constant as the folded value
// ("hdr.xs[1w0]").
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s 2>&1 | FileCheck %s --implicit-check-not=warning: --implicit-check-not=1w
// CHECK: aliasing-warning-as-written.p4([[# @LINE + 16]]): [--Wwarn=ordering] warning: hdr.xs[0].x: 'out' argument has fields in common with hdr.xs[(bit<1>)0]
// CHECK: aliasing-warning-as-written.p4([[# @LINE + 16]]): [--Wwarn=ordering] warning: hdr.xs[K].y: 'out' argument has fields in common with hdr.xs[ K ]
#include <core.p4>
#include <pna.p4>

header x_t { bit<8> x; bit<8> y; }
struct H { x_t[2] xs; }
struct M { }

const bit<1> K = 1;

void g(out bit<8> p, inout x_t q) { p = 1; q.y = 2; }

control C(inout H hdr, inout M m, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    apply {
        g(hdr.xs[0].x, hdr.xs[(bit<1>)0]);
        g(hdr.xs[K].y, hdr.xs[ K ]);
    }
}

parser P(packet_in pkt, out H hdr, inout M m, in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.xs[0]); pkt.extract(hdr.xs[1]); transition accept; }
}

control D(packet_out pkt, inout H hdr, in M m, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.xs); }
}

PNA_NIC(P(), C(), D()) main;
