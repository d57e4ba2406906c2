// REQUIRES: p4include, pna-backend
// A header among the values of a tuple, given by its fields' values, is
// valid, as one assigned such a value on its own is: in a tuple variable's
// initializer, an argument of a tuple parameter, a tuple field of a struct,
// a tuple in a tuple, a tuple value that reads the validity it changes (it
// read the old one), a function's tuple result and a tuple in a parser
// state. With a = 1 .. g = 7: 4 + 1, 2 + 1, 6 + 1 + 2, 8 + 9, 2, 6 + 2 and
// 7 + 0x10; each was left invalid, its test false.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s 2>&1 | FileCheck --allow-empty --check-prefix=QUIET %s
// QUIET-NOT: {{error|warning}}
// RUN: %veska-json-check %t/out.json
// RUN: %examples/../test/fuzz/veska_sim.py %t/out.json 01020304050607 | FileCheck %s
// CHECK: packet 05030911020817
#include <core.p4>
#include <pna.p4>
header h_t { bit<8> a; bit<8> b; bit<8> c; bit<8> d; bit<8> e; bit<8> f; bit<8> g; }
header v_t { bit<8> v; }
struct S { tuple<v_t, bit<8>> t; bit<8> z; }
struct H { h_t h; }
struct M { }
parser P(packet_in pkt, out H hdr, inout M meta, in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.h);
        tuple<v_t, bit<8>> p = { { hdr.h.g }, 0x10 };
        if (p[0].isValid()) { hdr.h.g = p[0].v + p[1]; }
        transition accept;
    }
}
tuple<v_t, bit<8>> make(in bit<8> x) { return { { x }, 2 }; }
bit<8> first(in tuple<v_t, bit<8>> t) { return t[0].isValid() ? t[0].v + t[1] : 8w0xee; }
control C(inout H hdr, inout M meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    apply {
        tuple<v_t, bit<8>> t = { { 4 }, 1 };
        if (t[0].isValid()) { hdr.h.a = t[0].v + t[1]; }
        hdr.h.b = first({ { hdr.h.b }, 1 });
        S s = { { { 6 }, 1 }, 2 };
        if (s.t[0].isValid()) { hdr.h.c = s.t[0].v + s.t[1] + s.z; }
        tuple<tuple<v_t, bit<8>>, v_t> n = { { { 8 }, 1 }, { 9 } };
        if (n[0][0].isValid() && n[1].isValid()) { hdr.h.d = n[0][0].v + n[1].v; }
        tuple<v_t, bool> r = { { 1 }, false };
        r = { { 2 }, r[0].isValid() };
        if (r[0].isValid() && r[1]) { hdr.h.e = r[0].v; }
        tuple<v_t, bit<8>> m = make(hdr.h.f);
        if (m[0].isValid()) { hdr.h.f = m[0].v + m[1]; }
    }
}
control D(packet_out pkt, inout H hdr, in M meta, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}
PNA_NIC(P(), C(), D()) main;
