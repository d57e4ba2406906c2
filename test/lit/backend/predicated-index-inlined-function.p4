// REQUIRES: p4include, pna-backend
// A stack element chosen at run time, written under a condition in a
// function that an action calls: once the function's copy of the headers is
// split into variables, the index keeps its type, which predication needs
// for the variable it moves the index into. It stopped the compiler
// ("Unexpected type for constant").
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s 2> %t/err.txt
// RUN: test ! -s %t/err.txt
// RUN: %veska-json-check %t/out.json
#include <core.p4>
#include <pna.p4>
header h_t { bit<8> a; bit<32> i; }
struct H { h_t f; h_t[4] s; }
struct M { bit<8> x; }
parser P(packet_in pkt, out H hdr, inout M m, in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.f); pkt.extract(hdr.s[0]); transition accept; }
}
void g(inout H hdr, in bit<8> v) {
    if (hdr.s[0].isValid()) {
        hdr.s[hdr.f.a].a = v;
    }
}
control C(inout H hdr, inout M m, in pna_main_input_metadata_t istd, inout pna_main_output_metadata_t ostd) {
    action a1() { g(hdr, 3); }
    table t { key = { hdr.f.a : exact; } actions = { a1; } }
    apply { t.apply(); }
}
control D(packet_out pkt, inout H hdr, in M m, in pna_main_output_metadata_t ostd) { apply { pkt.emit(hdr.f); } }
PNA_NIC(P(), C(), D()) main;
