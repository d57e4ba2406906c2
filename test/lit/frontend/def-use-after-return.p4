// REQUIRES: p4include, pna-backend
// What follows a return taken on some paths only is read after the paths
// that go on: a value each of them writes is written there, after an else-if
// chain or a switch one of whose branches returns, in a control, an action
// and a function. A value one of the paths that go on leaves unset still
// draws its warning, once.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s 2>&1 | FileCheck %s --implicit-check-not=warning:
// RUN: %veska-json-check %t/out.json
#include <core.p4>
#include <pna.p4>
header h_t { bit<8> a; bit<8> b; bit<8> c; bit<8> d; }
struct hs_t { h_t h; }
struct m_t { }
parser P(packet_in pkt, out hs_t hdr, inout m_t meta, in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}
bit<8> pick(in bit<8> v) {
    bit<8> r;
    if (v == 1) { r = 4; } else if (v == 2) { return 9; } else { r = 5; }
    return r + 1;
}
control C(inout hs_t hdr, inout m_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    action set(bit<8> v) {
        bit<8> w;
        if (v == 0) { w = 1; } else if (v == 1) { return; } else { w = 2; }
        hdr.h.c = w;
    }
    action keep() { }
    table t { key = { hdr.h.a : exact; } actions = { set; keep; } }
    apply {
        bit<8> x;
        if (hdr.h.a == 1) { x = 1; } else if (hdr.h.a == 2) { return; } else { x = 2; }
        hdr.h.b = x;
        bit<8> y;
        switch (t.apply().action_run) {
            set: { y = 3; }
            keep: { return; }
            default: { y = 4; }
        }
        hdr.h.c = y + pick(hdr.h.d);
        bit<8> z;
        if (hdr.h.d == 1) { z = 1; } else if (hdr.h.d == 2) { return; }
        hdr.h.d = z;
// CHECK: def-use-after-return.p4([[# @LINE-1]]): [--Wwarn=uninitialized-use] warning: z may be uninitialized
    }
}
control D(packet_out pkt, inout hs_t hdr, in m_t meta, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}
PNA_NIC(P(), C(), D()) main;
