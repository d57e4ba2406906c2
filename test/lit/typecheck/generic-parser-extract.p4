// REQUIRES: p4-parser, p4include
// A generic parser extracts into a parameter of its type parameter; the
// instances bind it to header types; an instance that binds it to bits is
// refused at the argument.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s 2>&1 | FileCheck --allow-empty --check-prefix=NONE %s
// RUN: test -s %t/out.json
// RUN: %not %qzm-pna -DBITS %s 2>&1 | FileCheck --check-prefix=BITS %s
#include <core.p4>
#include <pna.p4>
header hh_t { bit<8> a; bit<8> b; }
header gg_t { bit<16> c; }
struct H { hh_t h; gg_t g; }
struct M { bit<8> x; }
parser SP<T>(packet_in pkt, out T hd) { state start { pkt.extract(hd); transition accept; } }
parser P(packet_in pkt, out H hdr, inout M meta, in pna_main_parser_input_metadata_t istd) {
#ifdef BITS
    SP<hh_t>() sp1; SP<bit<16>>() sp2;
    state start { sp1.apply(pkt, hdr.h); transition select(hdr.h.a) { 1: g; default: accept; } }
    state g { sp2.apply(pkt, hdr.g.c); transition accept; }
#else
    SP<hh_t>() sp1; SP<gg_t>() sp2;
    state start { sp1.apply(pkt, hdr.h); transition select(hdr.h.a) { 1: g; default: accept; } }
    state g { sp2.apply(pkt, hdr.g); transition accept; }
#endif
}
control C(inout H hdr, inout M meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    apply { }
}
control D(packet_out pkt, inout H hdr, in M meta, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); pkt.emit(hdr.g); }
}
PNA_NIC(P(), C(), D()) main;
// NONE-NOT: error:
// BITS: generic-parser-extract.p4(20): [--Werror=invalid] error: hdr.g.c: extract only accepts arguments with header types, not bit<16>
