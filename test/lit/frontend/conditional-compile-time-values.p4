// REQUIRES: p4include, pna-backend
// A conditional on a constructor parameter is a compile-time value where one
// is needed: as the argument of a control, parser or extern instance (also
// inside a struct argument), as a switch label and as a parameter's default
// value. It stays a conditional there, which each instance folds.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json --top4 MidEndLast --dump %t %s 2> %t/err.txt
// RUN: test ! -s %t/err.txt
// RUN: %veska-json-check %t/out.json
// RUN: cat %t/conditional-compile-time-values-*MidEndLast.p4 | FileCheck %s
// CHECK-DAG: @name("C.y.r") Register<bit<8>, bit<8>>(32w4) y_r;
// CHECK-DAG: @name("C.z.r") Register<bit<8>, bit<8>>(32w8) z_r;
// CHECK-DAG: hdr.h.a = 8w1;
// CHECK-DAG: hdr.h.b = 8w5;
// CHECK-DAG: hdr.g.b = 8w6;
// CHECK-DAG: hdr.h.c = 8w3;
// CHECK-DAG: hdr.g.c = 8w4;
// CHECK-DAG: const 8w1 : switch_0_case();
// CHECK-DAG: const 8w2 : switch_1_case();
// CHECK-DAG: hdr.h.d = 8w9;
// CHECK-DAG: hdr.g.d = 8w10;
#include <core.p4>
#include <pna.p4>
header h_t { bit<8> a; bit<8> b; bit<8> c; bit<8> d; }
struct H { h_t h; h_t g; }
struct M { }
struct cfg_t { bit<8> k; bit<8> j; }

parser SP(packet_in p, out h_t hh)(bit<8> k) {
    state start { p.extract(hh); hh.a = k; transition accept; }
}
parser SP2(packet_in p, out h_t hh)(bool b) {
    SP(b ? 8w1 : 8w2) s;
    state start { s.apply(p, hh); transition accept; }
}
parser P(packet_in pkt, out H hdr, inout M meta, in pna_main_parser_input_metadata_t istd) {
    SP2(true) sp;
    state start { sp.apply(pkt, hdr.h); pkt.extract(hdr.g); transition accept; }
}

control X(inout bit<8> v)(bit<8> k) { apply { v = k; } }
control XS(inout bit<8> v)(cfg_t c) { apply { v = c.k; } }
control Y(inout h_t h)(bool b) {
    Register<bit<8>, bit<8>>(b ? 32w4 : 32w8) r;
    X(b ? 8w5 : 8w6) x;
    XS({ b ? 8w3 : 8w4, 8w0 }) xs;
    action set(bit<8> w = (b ? 8w9 : 8w10)) { h.d = w; }
    apply {
        r.write(0, h.a);
        x.apply(h.b);
        xs.apply(h.c);
        switch (h.a) {
            (b ? 8w1 : 8w2): { set(); }
            default: { }
        }
    }
}
control C(inout H hdr, inout M meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    Y(true) y;
    Y(false) z;
    apply { y.apply(hdr.h); z.apply(hdr.g); }
}
control D(packet_out pkt, inout H hdr, in M meta, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr); }
}
PNA_NIC(P(), C(), D()) main;
