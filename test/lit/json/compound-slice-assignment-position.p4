// REQUIRES: p4include, pna-backend
// A compound assignment to a slice ("m.w[7:0] += v") keeps its destination
// in its source_info, as one to a whole field and a plain assignment to a
// slice do: the fragment starts at the destination, not at the operator.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s 2> %t/err.txt
// RUN: test ! -s %t/err.txt
// RUN: %veska-json-check %t/out.json
// RUN: python3 %S/Inputs/source-positions.py %t/out.json | FileCheck %s
#include <core.p4>
#include <pna.p4>

header h_t { bit<16> a; bit<8> b; }
struct headers_t { h_t h; }
struct meta_t { bit<16> w; bit<8> n; }

parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}

control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    action a() {
// CHECK-DAG: primitive assign [[# @LINE+1]]:8 meta.w[15:8] = hdr.h.b
        meta.w[15:8] = hdr.h.b;
// CHECK-DAG: primitive assign [[# @LINE+1]]:8 meta.w[7:0] +=
        meta.w[7:0] += hdr.h.b;
// CHECK-DAG: primitive assign [[# @LINE+1]]:8 meta.n +=
        meta.n += hdr.h.b;
    }
    table t { key = { hdr.h.b : exact; } actions = { a; } }
    apply { t.apply(); hdr.h.a = meta.w + (bit<16>)meta.n; }
}

control D(packet_out pkt, inout headers_t hdr, in meta_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}

PNA_NIC(P(), C(), D()) main;
