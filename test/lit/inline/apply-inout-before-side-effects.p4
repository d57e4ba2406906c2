// REQUIRES: p4include, pna-backend
// A control or parser applied with an inout argument that a later
// argument's side effect writes (sub.apply(x, dbl(x))) takes the value the
// argument had before that side effect, as arguments are evaluated left to
// right: here a ^ (a << 1), not the doubled value twice (always 0). Where
// the callee exits, the copy back cannot precede the exit, and the call is
// refused.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s 2>/dev/null
// RUN: python3 %S/../backend/Inputs/assignments.py %t/out.json | FileCheck %s
// CHECK:      h.r = (h.a ^ ((h.a << 1) & 255))
// CHECK:      h.c = (h.a ^ ((h.a << 1) & 255))
// CHECK-NEXT: h.b = ((h.a + (h.a ^ ((h.a << 1) & 255))) & 255)
// RUN: python3 %S/../backend/Inputs/assignments.py --parser %t/out.json | FileCheck --check-prefix=PARSER %s
// PARSER: scalars.M.t = (h.a ^ ((h.a << 1) & 255))
// RUN: %not %qzm-pna -DEXIT -o %t/exit.json %s 2>&1 | FileCheck --check-prefix=EXIT %s
// EXIT: error: subx.apply(h.h.r, dbl(h.h.r)): an exit in SubX would skip copying back the arguments of this call
#include <core.p4>
#include <pna.p4>
header h_t { bit<8> a; bit<8> r; bit<8> b; bit<8> c; bit<8> t; }
struct H { h_t h; }
struct M { bit<8> t; }
bit<8> dbl(inout bit<8> v) { v = v * 2; return v; }
control Sub(inout bit<8> x, in bit<8> y) { apply { x = x ^ y; } }
control Sub2(inout bit<8> x, inout bit<8> z, in bit<8> y) { apply { x = x ^ y; z = z + x; } }
control SubX(inout bit<8> x, in bit<8> y) { apply { x = x ^ y; if (y == 0) { exit; } } }
parser SubP(packet_in pkt, inout bit<8> x, in bit<8> y) {
    state start { x = x ^ y; transition accept; }
}
parser P(packet_in pkt, out H h, inout M m, in pna_main_parser_input_metadata_t istd) {
    SubP() subp;
    state start {
        pkt.extract(h.h);
        m.t = h.h.a;
        subp.apply(pkt, m.t, dbl(m.t));
        transition accept;
    }
}
control C(inout H h, inout M m, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    Sub() sub;
    Sub2() sub2;
    SubX() subx;
    apply {
        h.h.r = h.h.a;
        sub.apply(h.h.r, dbl(h.h.r));
        h.h.b = h.h.a;
        h.h.c = h.h.a;
        sub2.apply(h.h.c, h.h.b, dbl(h.h.b));
#ifdef EXIT
        subx.apply(h.h.r, dbl(h.h.r));
#endif
        h.h.t = m.t;
    }
}
control D(packet_out pkt, inout H h, in M m, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(h.h); }
}
PNA_NIC(P(), C(), D()) main;
