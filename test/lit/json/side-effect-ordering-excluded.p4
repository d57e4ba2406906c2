// REQUIRES: p4include, pna-backend
// Without SideEffectOrdering, calls stay inside the expressions and
// arguments where the program wrote them. A function call passed to a
// control stands for its parameter once, not at each use; one among the
// arguments of an extern method is inlined before that call.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna --excludeFrontendPasses SideEffectOrdering -o %t/out.json %s 2> %t/err.txt
// RUN: test ! -s %t/err.txt
// RUN: %veska-json-check %t/out.json
#include <core.p4>
#include <pna.p4>

header h_t { bit<8> a; bit<8> b; }
struct headers_t { h_t h; }
struct meta_t { bit<8> x; }

bit<8> twice(in bit<8> v) {
    if (v == 0) { return 1; }
    return v + v;
}

parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.h);
        transition accept;
    }
}

control Seq(in bit<8> st, in bit<8> sq, inout bit<8> r) {
    apply {
        if (st == r) {
            if (sq <= r) { r = 2; }
        } else if (st < r && st != 1) {
            r = 3;
        }
        if (r == 0) { r = st; }
    }
}

control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    Seq() seq;
    Register<bit<8>, bit<8>>(256) last;
    apply {
        seq.apply(twice(hdr.h.a), twice(hdr.h.b), meta.x);
        last.write(hdr.h.b, twice(meta.x));
        hdr.h.b = meta.x;
    }
}

control D(packet_out pkt, inout headers_t hdr, in meta_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}

PNA_NIC(P(), C(), D()) main;
