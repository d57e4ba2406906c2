// REQUIRES: p4include, pna-backend
// Writes that P4 keeps: a slice written through a run-time index covers
// no earlier write for sure; an exit in an inlined action still copies its
// out and inout parameters back; an inlined function's out header starts
// invalid, also where the caller's own variable stands for it or the call
// runs again in a parser loop; a switch with a default label whose cases all
// return ends the function.
// RUN: rm -rf %t && mkdir -p %t/slice %t/exit %t/outhdr
// RUN: %qzm-pna -DSLICE -o %t/slice.json --top4 FrontEndLast --dump %t/slice %s
// RUN: FileCheck %s --check-prefix=SLICE --input-file %t/slice/defuse-inline-semantics-0001-FrontEnd_72_FrontEndLast.p4
// RUN: %qzm-pna -DEXIT -o %t/exit.json --top4 FrontEndLast --dump %t/exit %s
// RUN: FileCheck %s --check-prefix=EXIT --input-file %t/exit/defuse-inline-semantics-0001-FrontEnd_72_FrontEndLast.p4
// RUN: %qzm-pna -DOUTHDR -o %t/outhdr.json --top4 FrontEndLast --dump %t/outhdr %s
// RUN: FileCheck %s --check-prefix=OUTHDR --input-file %t/outhdr/defuse-inline-semantics-0001-FrontEnd_72_FrontEndLast.p4
// RUN: %qzm-pna -DSWITCH -o %t/switch.json %s 2>&1 | FileCheck %s --allow-empty --check-prefix=SWITCH
#include <core.p4>
#include <pna.p4>
header h_t { bit<8> a; bit<8> b; }
header g_t { bit<16> c; }
struct H { h_t h; h_t o; g_t[2] s; }
struct M { bit<8> x; bit<8> z; }
void f(out h_t h, in bit<8> v) { if (v == 1) { h.setValid(); h.a = 2; } }
void g(inout h_t x, in bit<8> v) { f(x, v); }
bit<8> sw(in bit<8> a) { switch (a) { 1: { return 3; } default: { return 4; } } }
action b(inout bit<8> p) { p = 5; exit; }
parser P(packet_in pkt, out H hdr, inout M m, in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.h);
#ifdef OUTHDR
        // OUTHDR-LABEL: parser P(
        // OUTHDR:         v{{.*}} = hdr.h.a;
        // OUTHDR-NEXT:    [[H:h_[0-9]+]].setInvalid();
        // OUTHDR:         hdr.o = [[H]];
        f(hdr.o, hdr.h.a);
        transition select(hdr.h.b) { 1: start; default: accept; }
#else
        transition accept;
#endif
    }
}
control C(inout H hdr, inout M m, in pna_main_input_metadata_t istd, inout pna_main_output_metadata_t ostd) {
    action a() { b(m.x); }
    table t { key = { m.z : exact; } actions = { a; } }
    apply {
#ifdef SLICE
        // SLICE-LABEL: control C(
        // SLICE:         hdr.s[0].c[3:0] = 4w1;
        // SLICE-NEXT:    hdr.s[m.z].c[7:0] = 8w2;
        hdr.s[0].c[3:0] = 1;
        hdr.s[m.z].c[7:0] = 2;
#endif
#ifdef EXIT
        // EXIT-LABEL: action a_{{[0-9]+}}() {
        // EXIT:         m.x = p_{{[0-9]+}};
        // EXIT-NEXT:    exit;
        t.apply();
#endif
#ifdef OUTHDR
        // OUTHDR-LABEL: control C(
        // OUTHDR:         x_{{[0-9]+}}.setInvalid();
        g(hdr.h, m.x);
#endif
#ifdef SWITCH
        // SWITCH-NOT: does not return a value
        m.x = sw(m.z);
#endif
    }
}
control D(packet_out pkt, inout H hdr, in M m, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); pkt.emit(hdr.o); pkt.emit(hdr.s); }
}
PNA_NIC(P(), C(), D()) main;
