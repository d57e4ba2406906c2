// REQUIRES: p4include
// A `+:` slice with a base known only at run time becomes a shift and a
// narrowing; a concatenation whose operands differ from the result in
// signedness casts them one step at a time (width or signedness, never
// both), so the whole program converts.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json --top4 LowerExpressions --dump %t %s 2>&1 | FileCheck --allow-empty --implicit-check-not=error: --check-prefix=DIAG %s
// RUN: cat %t/*LowerExpressions*.p4 | FileCheck %s
// RUN: FileCheck --check-prefix=JSON %s --input-file %t/out.json
// DIAG-NOT: warning:
// CHECK:      meta.window = (bit<4>)(hdr.h.x >> hdr.h.b);
// CHECK-NEXT: meta.swindow = (bit<4>)((bit<8>)hdr.h.s >> hdr.h.b);
// CHECK-NEXT: meta.sbase = (bit<4>)(hdr.h.x >> (bit<3>)hdr.h.sb);
// CHECK-NEXT: meta.bitInt = (bit<12>)(bit<8>)(hdr.h.x & (16w1 << 8) - 16w1) << 4 | (bit<12>)(bit<4>)hdr.h.i & 12w0xf;
// CHECK-NEXT: meta.intBit = (int<12>)hdr.h.s << 4 | (int<12>)(bit<12>)hdr.h.n & 12s0xf;
// CHECK-NEXT: meta.intInt = (int<12>)hdr.h.s << 4 | (int<12>)hdr.h.i & 12s0xf;
// JSON: "op" : ">>"
// A base wider than the target's shift amounts is refused at the slice,
// quoted as written.
// RUN: %not %qzm-pna -o %t/wide.json -DWIDEBASE %s 2>&1 | FileCheck --check-prefix=WIDE --implicit-check-not=error: %s
// WIDE: lower-slices-concatenations.p4(66): [--Werror=overlimit] error: hdr.h.x{{\[}}hdr.h.x +: 4]: shift amount limited to 8 bits on this target
#include <core.p4>
#include <pna.p4>

header h_t {
    bit<16> x;
    int<8>  s;
    bit<4>  n;
    int<4>  i;
    bit<3>  b;
    int<3>  sb;
    bit<2>  pad;
}

struct headers_t {
    h_t h;
}

struct metadata_t {
    bit<4>  window;
    bit<4>  swindow;
    bit<4>  sbase;
    bit<12> bitInt;
    int<12> intBit;
    int<12> intInt;
}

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
        meta.window = hdr.h.x[hdr.h.b +: 4];
        meta.swindow = hdr.h.s[hdr.h.b +: 4];
        meta.sbase = hdr.h.x[hdr.h.sb +: 4];
        meta.bitInt = (bit<8>)hdr.h.x ++ hdr.h.i;
        meta.intBit = hdr.h.s ++ hdr.h.n;
        meta.intInt = hdr.h.s ++ hdr.h.i;
#ifdef WIDEBASE
        meta.window = hdr.h.x[hdr.h.x +: 4];
#endif
    }
}

control D(packet_out pkt, inout headers_t hdr, in metadata_t meta,
          in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.h);
    }
}

PNA_NIC(P(), C(), D()) main;
