// The target shifts by a constant of at most 256 and by run-time amounts of
// at most 8 bits; a constant of a wider type (a constant declared bit<32>)
// is a constant amount all the same. A longer constant shift runs as a chain of shifts by
// amounts of 8 bits, which later strength reduction leaves apart; a shift
// by the width or more is 0, or copies of the sign for a signed >>.
// REQUIRES: p4-parser, p4include
// RUN: rm -rf %t && mkdir -p %t
// RUN: %not %qzm-pna -o %t/out.json %s 2>&1 | FileCheck %s --check-prefixes=WARN,ERR --implicit-check-not=error:
// RUN: %not test -e %t/out.json
// RUN: %qzm-pna -DACCEPTED -o %t/ok.json %s 2>&1 | FileCheck %s --check-prefix=WARN --implicit-check-not=error:
// RUN: %not %qzm-pna -DACCEPTED -DINLINED -o %t/inlined.json %s 2>&1 | FileCheck %s --check-prefix=INLINED --implicit-check-not=error:
// RUN: python3 %S/Inputs/assignments.py %t/ok.json | sed "s/scalars\.metadata_t\./m./g" | FileCheck %s --check-prefix=JSON
#include <core.p4>
#include <pna.p4>

header h_t {
    bit<32> x;
    bit<8>  a8;
    bit<9>  a9;
    bit<7>  pad;
}

struct headers_t {
    h_t h;
}

struct metadata_t {
    bit<32>  r;
    bit<320> wide;
    bit<320> w;
    bit<320> w1;
    bit<512> u;
    int<512> s;
    bit<512> u1;
    bit<512> u2;
    bit<512> u3;
    bit<512> u4;
    bit<512> u5;
    int<512> s1;
    int<512> s2;
    int<512> s3;
    int<512> s4;
    bit<32>  r1;
    bit<512> u6;
}

const bit<32> SHIFT = 4;

#ifdef INLINED
// A shift in a function keeps its place once the function is inlined and its
// parameter replaced by the argument.
bit<32> one_shifted(in bit<9> v) { return (bit<32>)1 << v; }
// INLINED: shift-limits.p4([[#@LINE-1]]): [--Werror=overlimit] error: (bit<32>)1 << v: shift amount limited to 8 bits on this target
// INLINED-NEXT: {{^}}bit<32> one_shifted(in bit<9> v) { return (bit<32>)1 << v; }
#endif

parser P(packet_in pkt, out headers_t hdr, inout metadata_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.h);
        transition accept;
    }
}

control C(inout headers_t hdr, inout metadata_t meta,
          in pna_main_input_metadata_t istd, inout pna_main_output_metadata_t ostd) {
    apply {
        meta.w = meta.wide << 256;
        meta.r = hdr.h.x >> hdr.h.a8;
        meta.w1 = meta.wide << 257;
        // Two written shifts that the front end merges into one by 300.
        meta.u1 = (meta.u << 200) << 100;
        meta.u2 = (meta.u >> 200) >> 100;
        meta.u3 = meta.u >> 511;
        meta.u4 = meta.u << 600;
// WARN: shift-limits.p4([[#@LINE-1]]): [--Wwarn=overflow] warning: meta.u << 600: shifting value with 512 bits by 600
        meta.u5 = meta.u >> 512;
// WARN: shift-limits.p4([[#@LINE-1]]): [--Wwarn=overflow] warning: meta.u >> 512: shifting value with 512 bits by 512
        meta.s1 = meta.s >> 300;
        meta.s2 = meta.s << 300;
        meta.s3 = meta.s >> 600;
// WARN: shift-limits.p4([[#@LINE-1]]): [--Wwarn=overflow] warning: meta.s >> 600: shifting value with 512 bits by 600
        meta.s4 = meta.s << 512;
// WARN: shift-limits.p4([[#@LINE-1]]): [--Wwarn=overflow] warning: meta.s << 512: shifting value with 512 bits by 512
        meta.r1 = hdr.h.x << SHIFT;
        meta.u6 = meta.u >> 16w300;
#ifdef INLINED
        meta.r = one_shifted(hdr.h.a9);
#endif
#ifndef ACCEPTED
        meta.r = hdr.h.x >> hdr.h.a9;
// ERR: shift-limits.p4([[#@LINE-1]]): [--Werror=overlimit] error: hdr.h.x >> hdr.h.a9: shift amount limited to 8 bits on this target
#endif
    }
}
// JSON:      m.w = ((m.wide << 256) & ones320)
// JSON-NEXT: m.r = ((h.x >> h.a8) & ones32)
// JSON-NEXT: m.w1 = ((((m.wide << 255) & ones320) << 2) & ones320)
// JSON-NEXT: m.u1 = ((((m.u << 255) & ones512) << 45) & ones512)
// JSON-NEXT: m.u2 = ((((m.u >> 255) & ones512) >> 45) & ones512)
// JSON-NEXT: m.u3 = ((((((m.u >> 255) & ones512) >> 255) & ones512) >> 1) & ones512)
// JSON-NEXT: m.u4 = 0
// JSON-NEXT: m.u5 = 0
// JSON-NEXT: m.s1 = ((((m.s >> 255) two_comp_mod 512) >> 45) two_comp_mod 512)
// JSON-NEXT: m.s2 = ((((m.s << 255) two_comp_mod 512) << 45) two_comp_mod 512)
// JSON-NEXT: m.s3 = ((((((m.s >> 255) two_comp_mod 512) >> 255) two_comp_mod 512) >> 1) two_comp_mod 512)
// JSON-NEXT: m.s4 = 0
// JSON-NEXT: m.r1 = ((h.x << 4) & ones32)
// JSON-NEXT: m.u6 = ((((m.u >> 255) & ones512) >> 45) & ones512)
// JSON-NOT: =

control D(packet_out pkt, inout headers_t hdr, in metadata_t meta,
          in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.h);
    }
}

PNA_NIC(P(), C(), D()) main;
