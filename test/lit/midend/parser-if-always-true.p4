// REQUIRES: p4include, pna-backend
// A parser `if` becomes a select on its condition with cases the compiler
// made; when the condition folds to a constant, the case never taken goes
// without a warning (it has no place in the program to point at, and the
// user wrote no case). An unreachable case the user wrote still warns at it.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s 2>&1 | FileCheck --implicit-check-not=warning: %s
// CHECK: parser-if-always-true.p4([[@LINE+21]]): [--Wwarn=parser-transition] warning: 1: reject: unreachable case
// RUN: %veska-json-check %t/out.json
#include <core.p4>
#include <pna.p4>
header h_t { bit<8> a; bit<8> b; }
struct H { h_t h; }
struct M { }
parser P(packet_in pkt, out H hdr, inout M meta, in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.h);
        if ((hdr.h.a & 0) == 0) {
            hdr.h.b = 1;
        }
        transition next;
    }
    state next {
        if ((hdr.h.a & 0) == 0) {
            hdr.h.b = hdr.h.b + 1;
        } else {
            hdr.h.b = 7;
        }
        transition select(hdr.h.a & 0) { 0: accept; 1: reject; }
    }
}
control C(inout H hdr, inout M meta, in pna_main_input_metadata_t istd, inout pna_main_output_metadata_t ostd) {
    apply { }
}
control D(packet_out pkt, inout H hdr, in M meta, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}
PNA_NIC(P(), C(), D()) main;
