// REQUIRES: p4include, pna-backend
// A noWarn annotation silences its warnings in a parser as well, also when
// the def-use warnings run again after inlining: on a state whose if
// statement becomes states of its own, on a block in a state (which
// silences only its own statements, and runs them in order), on the branch
// of an if, and on a sub-parser that has more than one of them.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s 2>&1 | FileCheck --implicit-check-not=warning: %s
// RUN: %veska-json-check %t/out.json
// RUN: %examples/../test/fuzz/veska_sim.py %t/out.json 0100000000000000 | FileCheck --check-prefix=ONE %s
// RUN: %examples/../test/fuzz/veska_sim.py %t/out.json 0200000000000000 | FileCheck --check-prefix=TWO %s
// ONE: packet 010503{{[0-9a-f][0-9a-f]$}}
// TWO: packet 020607{{[0-9a-f][0-9a-f]$}}
#include <core.p4>
#include <pna.p4>
header h_t { bit<8> a; bit<8> b; bit<8> c; bit<8> d; }
struct headers_t { h_t h; h_t i; }
struct meta_t { bit<8> u; bit<8> w; bit<8> y; bit<8> o; }
@noWarn("uninitialized-out-param") @noWarn("uninitialized-use")
parser Sub(packet_in pkt, out bit<8> v, out bit<8> never) {
    bit<8> unset;
    state start { v = unset; transition accept; }
}
parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    Sub() sub;
    state start {
        pkt.extract(hdr.h);
        pkt.extract(hdr.i);
        hdr.i.setInvalid();
        sub.apply(pkt, meta.u, meta.o);
        transition s1;
    }
    @noWarn("invalid-header") state s1 {
        if (hdr.h.a == 1) { meta.y = 5; } else { meta.y = 6; }
        meta.u = meta.u + hdr.i.b;
        transition s2;
    }
    state s2 {
        @noWarn("invalid-header") { meta.u = meta.u + hdr.i.c; meta.w = 3; }
        if (hdr.h.a == 2) @noWarn("invalid-header") { meta.u = meta.u + hdr.i.d; meta.w = meta.w + 4; }
        // CHECK: def-use-parser-no-warn.p4([[@LINE+1]]): [--Wwarn=invalid-header] warning: accessing a field of an invalid header hdr.i
        hdr.h.d = meta.u + hdr.i.a;
        transition accept;
    }
}
control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    apply { hdr.h.b = meta.y; hdr.h.c = meta.w; hdr.h.d = hdr.h.d + meta.o; }
}
control D(packet_out pkt, inout headers_t hdr, in meta_t meta, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}
PNA_NIC(P(), C(), D()) main;
