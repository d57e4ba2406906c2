// REQUIRES: p4include, pna-backend
// The target advances, and extracts variable-length fields, by whole bytes
// and ends the parsing of every packet at any other amount: an amount known
// when compiling that is not a multiple of 8 bits is refused, quoted as
// written; whole bytes and an amount computed per packet are taken.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/ok.json %s 2> %t/ok.txt
// RUN: test ! -s %t/ok.txt
// RUN: %veska-json-check %t/ok.json
// RUN: %not %qzm-pna -DODD -o %t/bad.json %s 2>&1 | FileCheck --implicit-check-not=error: %s
// RUN: test ! -e %t/bad.json
// CHECK: ([[# @LINE + 20]]): [--Werror=unsupported] error: pkt.advance(4): this target advances by whole bytes, not by 4 bits
// CHECK: ([[# @LINE + 20]]): [--Werror=unsupported] error: pkt.advance(32w12 - 32w8): this target advances by whole bytes, not by 4 bits
// CHECK: ([[# @LINE + 20]]): [--Werror=unsupported] error: pkt.extract(hdr.q, 12): this target extracts variable-length fields by whole bytes, not by 12 bits
#include <core.p4>
#include <pna.p4>

header a_t { bit<8> len; bit<8> v; }
header o_t { varbit<32> data; }
struct H { a_t a; a_t b; o_t o; o_t p; o_t q; }
struct M { bit<8> x; }

parser P(packet_in pkt, out H hdr, inout M m, in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.a);
        pkt.advance(16);
        pkt.advance((bit<32>)hdr.a.len * 8);
        pkt.extract(hdr.b);
        pkt.extract(hdr.o, 16);
        pkt.extract(hdr.p, (bit<32>)hdr.a.len);
#ifdef ODD
        pkt.advance(4);
        pkt.advance(32w12 - 32w8);
        pkt.extract(hdr.q, 12);
#endif
        transition accept;
    }
}

control C(inout H hdr, inout M m, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    apply { m.x = hdr.b.v; }
}

control D(packet_out pkt, inout H hdr, in M m, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.a); pkt.emit(hdr.b); pkt.emit(hdr.o); pkt.emit(hdr.p); }
}

PNA_NIC(P(), C(), D()) main;
