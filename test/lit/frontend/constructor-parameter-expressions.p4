// REQUIRES: p4include, pna-backend
// A constructor argument computed from the constructor parameters of the
// block around it (`base + 1`, a field of a struct parameter) is a
// compile-time value, also where that block is not copied for its
// arguments because one of them is an instance.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json --top4 MidEndLast --dump %t %s 2> %t/err.txt
// RUN: test ! -s %t/err.txt
// RUN: %veska-json-check %t/out.json
// RUN: cat %t/constructor-parameter-expressions-*MidEndLast.p4 | FileCheck %s
// CHECK-DAG: @name("C.m.q") Register<bit<8>, bit<8>>(32w8) m_q;
// CHECK-DAG: @name("C.m.w") Register<bit<8>, bit<8>>(32w14) m_w;
// CHECK-DAG: @name("C.n.q") Register<bit<8>, bit<8>>(32w3) n_q;
// CHECK: hdr.h.a = 8w21;
// CHECK: hdr.h.b = 8w1;
// CHECK: hdr.h.c = 16w10;
#include <core.p4>
#include <pna.p4>
header h_t { bit<8> a; bit<8> b; bit<16> c; }
struct headers_t { h_t h; }
struct metadata_t { }
parser P(packet_in pkt, out headers_t hdr, inout metadata_t meta, in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; } }
control D(packet_out pkt, inout headers_t hdr, in metadata_t meta, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); } }

struct cfg_t { bit<8> k; bit<32> n; }
control Sub(inout bit<8> x)(bit<8> k) { apply { x = k; } }
control Sub16(inout bit<16> x)(bit<16> k) { apply { x = k; } }
control Mid(inout bit<8> x)(Register<bit<8>, bit<8>> r, bit<32> base, cfg_t c) {
    Register<bit<8>, bit<8>>(base + 3) q;
    Register<bit<8>, bit<8>>(c.n * 2) w;
    Sub(c.k + 1) s;
    apply { s.apply(x); r.write(0, x); q.write(0, x); w.write(0, x); }
}
control Mid2(inout bit<8> x, inout bit<16> y)(Register<bit<8>, bit<8>> r, bit<8> base, cfg_t c) {
    Register<bit<8>, bit<8>>((bit<32>)base + 3) q;
    Sub(base + 1) s;
    Sub16((bit<16>)c.k) t;
    apply { s.apply(x); t.apply(y); r.write(0, x); q.write(0, x); }
}
control C(inout headers_t hdr, inout metadata_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    Register<bit<8>, bit<8>>(4) ra;
    Mid(ra, 5, { n = 7, k = 20 }) m;
    Mid2(ra, 0, { k = 10, n = 0 }) n;
    apply { m.apply(hdr.h.a); n.apply(hdr.h.b, hdr.h.c); }
}
PNA_NIC(P(), C(), D()) main;
