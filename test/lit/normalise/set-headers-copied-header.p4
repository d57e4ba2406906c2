// REQUIRES: p4include, pna-backend
// A struct or tuple value that copies one of the headers it makes valid
// (s = { s.b, { 8w0xf9 } }, with s.b invalid) copies that header as it was
// before the assignment: s.a, t[0] and n.s.a stay invalid. The header was
// made valid first, and the copy came out valid with a field never written.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s 2>&1 | FileCheck --allow-empty --check-prefix=QUIET %s
// RUN: %qzm-pna -O0 -o %t/o0.json %s 2>&1 | FileCheck --allow-empty --check-prefix=QUIET %s
// QUIET-NOT: {{error|warning}}
// RUN: %veska-json-check %t/out.json %t/o0.json
// RUN: %examples/../test/fuzz/veska_sim.py %t/out.json 00000000000000 | FileCheck %s
// RUN: %examples/../test/fuzz/veska_sim.py %t/o0.json 00000000000000 | FileCheck %s
// CHECK: packet eef9eef9eef907
#include <core.p4>
#include <pna.p4>
header h_t { bit<8> a; bit<8> b; bit<8> c; bit<8> d; bit<8> e; bit<8> f; bit<8> g; }
header v_t { bit<8> v; }
struct S { v_t a; v_t b; }
struct N { S s; bit<8> k; }
struct H { h_t h; }
struct M { }
parser P(packet_in pkt, out H hdr, inout M meta, in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}
control C(inout H hdr, inout M meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    apply {
        S s = { { 1 }, {#} };
        s = { s.b, { 8w0xf9 } };
        hdr.h.a = s.a.isValid() ? s.a.v : 8w0xee;
        hdr.h.b = s.b.isValid() ? s.b.v : 8w0xee;
        tuple<v_t, v_t> t = { { 1 }, {#} };
        t = { t[1], { 8w0xf9 } };
        hdr.h.c = t[0].isValid() ? t[0].v : 8w0xee;
        hdr.h.d = t[1].isValid() ? t[1].v : 8w0xee;
        N n = { { { 1 }, {#} }, 7 };
        n = { { n.s.b, { 8w0xf9 } }, n.k };
        hdr.h.e = n.s.a.isValid() ? n.s.a.v : 8w0xee;
        hdr.h.f = n.s.b.isValid() ? n.s.b.v : 8w0xee;
        hdr.h.g = n.k;
    }
}
control D(packet_out pkt, inout H hdr, in M meta, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}
PNA_NIC(P(), C(), D()) main;
