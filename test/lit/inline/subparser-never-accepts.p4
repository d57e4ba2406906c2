// REQUIRES: p4include, pna-backend
// A sub-parser whose select takes its case from a constant argument may,
// once inlined and folded, only loop: the calling parser then reaches
// neither accept nor reject from start. The def-use analysis found no
// definitions at the end of such a parser; it is now the same error as for
// a parser written that way.
// RUN: %not %qzm-pna -o %t.json %s 2>&1 | FileCheck --check-prefix=ACCEPT %s --implicit-check-not=error: --implicit-check-not="Compiler Bug"
// RUN: %not %qzm-pna --parser-inline-opt -o %t.json %s 2>&1 | FileCheck --check-prefix=ACCEPT %s --implicit-check-not=error: --implicit-check-not="Compiler Bug"
// RUN: %not %qzm-pna -DREJECT -o %t.json %s 2>&1 | FileCheck --check-prefix=REJECT %s --implicit-check-not=error: --implicit-check-not="Compiler Bug"
// ACCEPT: subparser-never-accepts.p4([[# @LINE+21]]): [--Werror=unreachable] error: parser P: Parser never reaches accept or reject state
// REJECT: subparser-never-accepts.p4([[# @LINE+14]]): [--Wwarn=unreachable] warning: accept state in parser Sub is unreachable
// REJECT: subparser-never-accepts.p4([[# @LINE+19]]): [--Werror=unreachable] error: parser P: Parser never reaches accept or reject state
#include <core.p4>
#include <pna.p4>
header b_t { bit<8> a; bit<8> c; }
struct H { b_t b; }
struct M { bit<8> c0; }
#ifndef REJECT
parser Sub(packet_in pkt)(bit<8> w) {
    state start { pkt.advance(8); transition select(w) { 1: accept; default: start; } }
}
#define SUB Sub(2)
#define APPLY sp.apply(pkt)
#else
parser Sub(packet_in pkt, inout H hdr, in bit<8> k) {
    state start { pkt.advance(8); transition select(k) { 1: reject; default: start; } }
}
#define SUB Sub()
#define APPLY sp.apply(pkt, hdr, 2)
#endif
parser P(packet_in pkt, out H hdr, inout M meta, in pna_main_parser_input_metadata_t istd) {
    SUB sp;
    state start { pkt.extract(hdr.b); APPLY; transition accept; }
}
control C(inout H hdr, inout M meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    apply { }
}
control D(packet_out pkt, inout H hdr, in M meta, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.b); }
}
PNA_NIC(P(), C(), D()) main;
