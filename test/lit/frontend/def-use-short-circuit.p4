// REQUIRES: p4include, pna-backend
// An out argument of a call in the right side of && or ||, or in a branch
// of a conditional expression, is written where that call ran: reading it
// under the condition that ran the call does not warn. Read where the call
// may not have run, it still warns.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna --Werror -o %t/out.json %s
// RUN: %qzm-pna -DUNSET -o %t/unset.json %s 2>&1 | FileCheck %s --implicit-check-not=warning:
#include <core.p4>
#include <pna.p4>
header h_t { bit<8> a; bit<8> b; }
struct H { h_t h; }
struct M { bit<8> x; }
parser P(packet_in pkt, out H hdr, inout M m, in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}
bool f(out bit<8> o) { o = 1; return true; }
control C(inout H hdr, inout M m, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    apply {
        bit<8> o;
        if (hdr.h.a == 0 && f(o)) { hdr.h.b = o; }
        bit<8> p;
        if (hdr.h.a != 0 || !f(p)) { } else { hdr.h.b = p; }
        bit<8> q;
        if (hdr.h.a == 0 ? f(q) : false) { hdr.h.b = q; }
#ifdef UNSET
        bit<8> r;
        if (hdr.h.a == 0 || f(r)) { hdr.h.b = r; }
        // CHECK: def-use-short-circuit.p4([[# @LINE-1]]): [--Wwarn=uninitialized-use] warning: r may be uninitialized
#endif
    }
}
control D(packet_out pkt, inout H hdr, in M m, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}
PNA_NIC(P(), C(), D()) main;
