// REQUIRES: p4include, pna-backend
// An `if` in a parser state that writes an out parameter on both branches
// leaves it written: the states the `if` becomes select on a boolean with a
// case for each value, which never rejects. Written on one branch only, the
// parameter is still reported.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/both.json %s 2>&1 | FileCheck %s --allow-empty --implicit-check-not=warning:
// RUN: %veska-json-check %t/both.json
// RUN: %qzm-pna -DONE_BRANCH -o %t/one.json %s 2>&1 | FileCheck %s --check-prefix=ONE --implicit-check-not=warning:
#include <core.p4>
#include <pna.p4>
header h_t { bit<8> a; bit<8> b; }
struct H { h_t h1; h_t h2; }
struct M { bit<8> m; bit<8> n; }
// ONE: parser-if-out-parameter.p4([[# @LINE+1]]): [--Wwarn=uninitialized-out-param] warning: out parameter 'r' may be uninitialized when 'Sub' terminates
parser Sub(packet_in pkt, inout h_t h, out bit<8> r) {
    state start {
        pkt.extract(h);
#ifdef ONE_BRANCH
        if (h.a == 0) { r = 0x10; }
#else
        if (h.a == 0) { r = 0x10; } else { r = h.a; }
#endif
        transition accept;
    }
}
// A select written so by hand never rejects either.
parser Sub2(packet_in pkt, inout h_t h, out bit<8> r) {
    state start {
        pkt.extract(h);
        transition select(h.a == 0) { true: zero; false: other; }
    }
    state zero { r = 0x10; transition accept; }
    state other { r = h.b; transition accept; }
}
parser P(packet_in pkt, out H hdr, inout M meta, in pna_main_parser_input_metadata_t istd) {
    Sub() sub;
    Sub2() sub2;
    state start {
        sub.apply(pkt, hdr.h1, meta.m);
        sub2.apply(pkt, hdr.h2, meta.n);
        transition accept;
    }
}
control C(inout H hdr, inout M meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    apply { hdr.h1.b = meta.m; hdr.h2.b = meta.n; }
}
control D(packet_out pkt, inout H hdr, in M meta, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h1); pkt.emit(hdr.h2); }
}
PNA_NIC(P(), C(), D()) main;
