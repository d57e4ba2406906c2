// REQUIRES: p4include, pna-backend
// A don't-care argument of a call (of a function, an action, a control)
// whose arguments apply a table: every other argument is evaluated apart,
// but "_" has nothing to copy back (it was copied back into "_", a Compiler
// Bug in the def-use analysis).
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s 2>&1 | FileCheck --allow-empty --check-prefix=QUIET %s
// QUIET-NOT: {{error|warning|Compiler Bug}}
// RUN: %veska-json-check %t/out.json
// RUN: %examples/../test/fuzz/veska_sim.py %t/out.json 01020304 | FileCheck --check-prefix=HIT %s
// HIT: packet 1111c4dd
// RUN: %examples/../test/fuzz/veska_sim.py %t/out.json 05020304 | FileCheck --check-prefix=MISS %s
// MISS: packet 0522c404
#include <core.p4>
#include <pna.p4>
header h_t { bit<8> a; bit<8> b; bit<8> c; bit<8> d; }
struct H { h_t h; }
struct M { }
parser P(packet_in pkt, out H hdr, inout M meta, in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}
void f(in bool hit, out bit<8> x, inout bit<8> y) { x = 1; y = hit ? 8w0x11 : 8w0x22; }
control Inner(out bit<8> x, inout bit<8> y, in bool hit) { apply { x = 1; if (hit) { y = y + 0x10; } } }
control C(inout H hdr, inout M meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    action a1() { hdr.h.d = 0xdd; }
    action g(in bool hit, out bit<8> x, inout bit<8> y) { x = 2; y = y + (hit ? 8w0xc1 : 8w0xc1); }
    table t { key = { hdr.h.a : exact; } actions = { a1; NoAction; } const entries = { 1 : a1(); } }
    table u { key = { hdr.h.a : exact; } actions = { NoAction; } }
    table w { key = { hdr.h.a : exact; } actions = { NoAction; } const entries = { 1 : NoAction(); } }
    Inner() i;
    apply {
        f(t.apply().hit, _, hdr.h.b);
        g(u.apply().miss, _, hdr.h.c);
        i.apply(_, hdr.h.a, w.apply().hit);
    }
}
control D(packet_out pkt, inout H hdr, in M meta, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}
PNA_NIC(P(), C(), D()) main;
