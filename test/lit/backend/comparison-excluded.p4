// REQUIRES: p4include, pna-backend
// With the mid end's comparison of headers, structs, stacks and lists field
// by field excluded, such a comparison reached the pipeline as one operator
// on whole headers (which the NIC does not compare) or on values the NIC's
// loader refuses, with status 0. Each is refused where written; in full,
// the program compiles, and comparisons of values only compile without the
// pass.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %not %qzm-pna -DCASE=1 --excludeMidendPasses SimplifyComparisons -o %t/out.json %s 2>&1 \
// RUN:   | FileCheck --check-prefix=HEADERS --implicit-check-not=error: %s
// RUN: %not %qzm-pna -DCASE=2 --excludeMidendPasses SimplifyComparisons -o %t/out.json %s 2>&1 \
// RUN:   | FileCheck --check-prefix=CONDITIONAL --implicit-check-not=error: %s
// RUN: %not %qzm-pna -DCASE=3 --excludeMidendPasses SimplifyComparisons -o %t/out.json %s 2>&1 \
// RUN:   | FileCheck --check-prefix=STRUCTS --implicit-check-not=error: %s
// RUN: %not %qzm-pna -DCASE=4 --excludeMidendPasses SimplifyComparisons -o %t/out.json %s 2>&1 \
// RUN:   | FileCheck --check-prefix=STACKS --implicit-check-not=error: %s
// RUN: %not %qzm-pna -DCASE=5 --excludeMidendPasses SimplifyComparisons -o %t/out.json %s 2>&1 \
// RUN:   | FileCheck --check-prefix=LIST --implicit-check-not=error: %s
// RUN: test ! -e %t/out.json
// RUN: %qzm-pna -DALL -o %t/full.json %s
// RUN: %veska-json-check %t/full.json
// RUN: %qzm-pna -DCASE=0 --excludeMidendPasses SimplifyComparisons -o %t/values.json %s
// RUN: %veska-json-check %t/values.json
#include <core.p4>
#include <pna.p4>

header h_t { bit<8> a; bit<8> b; }
struct pair_t { bit<8> x; bit<8> y; }
struct headers_t { h_t h; h_t g; h_t[2] s; h_t[2] t; }
struct meta_t { pair_t p; pair_t q; }

parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.h);
        pkt.extract(hdr.g);
        pkt.extract(hdr.s.next);
        pkt.extract(hdr.t.next);
        transition accept;
    }
}

control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    apply {
        meta.p = { hdr.h.a, hdr.h.b };
        meta.q = { hdr.g.a, hdr.g.b };
#if CASE == 0
        if (hdr.h.a == hdr.g.a) { hdr.h.b = 1; }
#endif
#if defined(ALL) || CASE == 1
        // HEADERS: comparison-excluded.p4([[# @LINE+1]]): [--Werror=unsupported] error: hdr.h == hdr.g: headers, structs, stacks and lists are compared field by field only by SimplifyComparisons, which cannot be excluded here
        if (hdr.h == hdr.g) { hdr.h.b = 1; }
#endif
#if defined(ALL) || CASE == 2
        // CONDITIONAL: comparison-excluded.p4([[# @LINE+1]]): [--Werror=unsupported] error: hdr.h != hdr.g: headers, structs, stacks and lists are compared
        hdr.g.b = hdr.h != hdr.g ? 8w1 : 8w2;
#endif
#if defined(ALL) || CASE == 3
        // STRUCTS: comparison-excluded.p4([[# @LINE+1]]): [--Werror=unsupported] error: meta.p != meta.q: headers, structs, stacks and lists are compared
        if (meta.p != meta.q) { hdr.h.a = 2; }
#endif
#if defined(ALL) || CASE == 4
        // STACKS: comparison-excluded.p4([[# @LINE+1]]): [--Werror=unsupported] error: hdr.s == hdr.t: headers, structs, stacks and lists are compared
        if (hdr.s == hdr.t) { hdr.h.a = 3; }
#endif
#if defined(ALL) || CASE == 5
        // LIST: comparison-excluded.p4([[# @LINE+1]]): [--Werror=unsupported] error: meta.p == { hdr.g.b, 4 }: headers, structs, stacks and lists are compared
        if (meta.p == { hdr.g.b, 4 }) { hdr.h.a = 4; }
#endif
    }
}

control D(packet_out pkt, inout headers_t hdr, in meta_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); pkt.emit(hdr.g); }
}

PNA_NIC(P(), C(), D()) main;
