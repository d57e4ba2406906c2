// REQUIRES: p4include, pna-backend
// A warning silenced on a function stays silenced in the copies the compiler
// inlines at its calls (the uses analysis and constant folding look at those
// again); the same function without the annotation warns once.
// RUN: %qzm-pna -o %t.json %s 2>&1 | FileCheck %s --implicit-check-not=warning:
#include <core.p4>
#include <pna.p4>
header h_t { bit<16> t; }
struct H { h_t h; }
struct M { bit<8> a; bit<16> b; bit<8> c; }
parser P(packet_in pkt, out H hdr, inout M meta, in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}
@noWarn("uninitialized-use")
bit<8> unset(in bit<8> v) { bit<8> t; return v + t; }
@noWarn("uninitialized-use")
T pick<T>(in T a) { T t; return t; }
@noWarn("invalid-header")
bit<16> field(in h_t e) { return e.t; }
@noWarn("overflow")
bit<8> shifted(in bit<8> v) { return v << 9; }
bit<8> warned(in bit<8> v) { bit<8> t; return v + t; }
// CHECK: nowarn-inlined-function.p4([[@LINE-1]]): [--Wwarn=uninitialized-use] warning: t may be uninitialized
control C(inout H hdr, inout M meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    apply {
        meta.a = unset(meta.a);
        meta.c = pick(meta.c);
        meta.c = warned(meta.c);
        meta.a = meta.a + shifted(8w1);
        hdr.h.setInvalid();
        meta.b = field(hdr.h);
    }
}
control D(packet_out pkt, inout H hdr, in M meta, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}
PNA_NIC(P(), C(), D()) main;
