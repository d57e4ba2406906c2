// REQUIRES: p4include, pna-backend
// A list assigned to a struct or a header is copied field by field; each
// copy's source_info holds the statement from its destination on to the
// element it copies, so the fragment is the statement's first line
// ("m.x = { ...") however many lines the list takes. Over more than six
// lines it was cut to "m.x =", the value lost. A value that follows the
// operator on its line is kept at any length too.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s 2> %t/err.txt
// RUN: test ! -s %t/err.txt
// RUN: %veska-json-check %t/out.json
// RUN: python3 %S/Inputs/source-positions.py %t/out.json | FileCheck %s --implicit-check-not=primitive
#include <core.p4>
#include <pna.p4>

header h_t { bit<8> a; bit<8> b; bit<8> c; }
struct pair_t { bit<8> p; bit<8> q; }
struct headers_t { h_t h; h_t k; }
struct meta_t { pair_t s; pair_t t; bit<8> n; }

parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}

control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    action a() {
// CHECK-DAG: primitive assign [[# @LINE+1]]:8 meta.s = { ...
        meta.s = {
            hdr.h.a,
            hdr.h.b
        };
// CHECK-DAG: primitive assign [[# @LINE+1]]:8 meta.t = { ...
        meta.t = {
            // the fields of the pair, one
            // after the other
            hdr.h.b,

            hdr.h.c
        };
// CHECK-DAG: primitive add_header [[# @LINE+2]]:8 hdr.k{{$}}
// CHECK-DAG: primitive assign [[# @LINE+1]]:8 hdr.k = { ...
        hdr.k = {
            meta.s.p,
            meta.s.q
                + 1,
            // the last
            // one
            meta.t.q
        };
// CHECK-DAG: primitive assign [[# @LINE+1]]:8 meta.n = meta.s.p + ...
        meta.n = meta.s.p +
                 meta.s.q +
                 meta.t.p +
                 meta.t.q +
                 hdr.k.a +
                 hdr.k.b +
                 hdr.k.c;
    }
    table t {
        key = { hdr.h.a : exact; }
        actions = { a; NoAction; }
        default_action = NoAction();
    }
    apply {
        t.apply();
        hdr.h.a = meta.n + meta.s.p + meta.t.q;
// CHECK-DAG: primitive assign [[# @LINE-1]]:8 hdr.h.a = meta.n + meta.s.p + meta.t.q
    }
}

control D(packet_out pkt, inout headers_t hdr, in meta_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); pkt.emit(hdr.k); }
}

PNA_NIC(P(), C(), D()) main;
