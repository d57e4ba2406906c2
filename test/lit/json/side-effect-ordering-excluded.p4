// REQUIRES: p4include, pna-backend
// Without SideEffectOrdering, calls stay inside the expressions and
// arguments where the program wrote them. A function call passed to a
// control stands for its parameter once, not at each use; one among the
// arguments of an extern method is inlined before that call. The sum of an
// InternetChecksum is compared in the target with a field only, and a
// lookahead is read only whole, not as the operand of an operation.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna --excludeFrontendPasses SideEffectOrdering -o %t/out.json %s 2> %t/err.txt
// RUN: test ! -s %t/err.txt
// RUN: %veska-json-check %t/out.json
// RUN: %not %qzm-pna --excludeFrontendPasses SideEffectOrdering -DSUM_CONSTANT -o %t/constant.json %s 2>&1 | FileCheck --check-prefix=CONSTANT %s
// RUN: %not %qzm-pna --excludeFrontendPasses SideEffectOrdering -DSUM_EXPRESSION -o %t/expression.json %s 2>&1 | FileCheck --check-prefix=EXPRESSION %s
// RUN: %not %qzm-pna --excludeFrontendPasses SideEffectOrdering -DLOOKAHEAD_SLICE -o %t/slice.json %s 2>&1 | FileCheck --check-prefix=SLICE %s
// RUN: %not %qzm-pna --excludeFrontendPasses SideEffectOrdering -DLOOKAHEAD_SUM -o %t/sum.json %s 2>&1 | FileCheck --check-prefix=SUM %s
// RUN: %not %qzm-pna --excludeFrontendPasses SideEffectOrdering -DLOOKAHEAD_FIELD -o %t/field.json %s 2>&1 | FileCheck --check-prefix=FIELD %s
// RUN: test ! -e %t/constant.json && test ! -e %t/expression.json
// RUN: test ! -e %t/slice.json && test ! -e %t/sum.json && test ! -e %t/field.json
#include <core.p4>
#include <pna.p4>

header h_t { bit<8> a; bit<8> b; bit<16> sum; }
struct headers_t { h_t h; }
struct meta_t { bit<8> x; bool ok; }

bit<8> twice(in bit<8> v) {
    if (v == 0) { return 1; }
    return v + v;
}

parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    InternetChecksum() ck;
    state start {
        pkt.extract(hdr.h);
        ck.clear();
        ck.add({hdr.h.a, hdr.h.b});
#if defined(SUM_CONSTANT)
        // CONSTANT: side-effect-ordering-excluded.p4([[# @LINE+2]]): [--Werror=target-error] error: 0: only a header or metadata field can be compared with the sum of an InternetChecksum on this target
        // CONSTANT-NOT: error
        meta.ok = ck.get() == 0;
#elif defined(SUM_EXPRESSION)
        // EXPRESSION: side-effect-ordering-excluded.p4([[# @LINE+2]]): [--Werror=target-error] error: hdr.h.sum + 1: only a header or metadata field can be compared with the sum of an InternetChecksum on this target
        // EXPRESSION-NOT: error
        meta.ok = hdr.h.sum + 1 == ck.get();
#else
        meta.ok = ck.get() == hdr.h.sum;
#endif
#if defined(LOOKAHEAD_SLICE)
        // SLICE: side-effect-ordering-excluded.p4([[# @LINE+2]]): [--Werror=target-error] error: pkt.lookahead<bit<16>>()[7:0]: expression too complex for this target
        // SLICE-NOT: error
        transition select(pkt.lookahead<bit<16>>()[7:0]) {
            1: ext;
            default: accept;
        }
#elif defined(LOOKAHEAD_SUM)
        // SUM: side-effect-ordering-excluded.p4([[# @LINE+2]]): [--Werror=target-error] error: pkt.lookahead<bit<8>>() + 1: expression too complex for this target
        // SUM-NOT: error
        meta.x = pkt.lookahead<bit<8>>() + 1;
        transition ext;
#elif defined(LOOKAHEAD_FIELD)
        // A field of a header looked ahead at, refused as a slice is.
        // FIELD: side-effect-ordering-excluded.p4([[# @LINE+4]]): [--Werror=target-error] error: pkt.lookahead<h_t>().a: expression too complex for this target
        // FIELD: side-effect-ordering-excluded.p4([[# @LINE+4]]): [--Werror=target-error] error: pkt.lookahead<h_t>().b: expression too complex for this target
        // FIELD-NOT: error
        // FIELD-NOT: Compiler Bug
        meta.x = pkt.lookahead<h_t>().a;
        transition select(pkt.lookahead<h_t>().b) {
            1: ext;
            default: accept;
        }
#else
        meta.x = pkt.lookahead<bit<8>>();
        transition select(pkt.lookahead<bit<8>>()) {
            1: ext;
            default: accept;
        }
#endif
    }
    state ext {
        pkt.extract(hdr.h);
        transition accept;
    }
}

control Seq(in bit<8> st, in bit<8> sq, inout bit<8> r) {
    apply {
        if (st == r) {
            if (sq <= r) { r = 2; }
        } else if (st < r && st != 1) {
            r = 3;
        }
        if (r == 0) { r = st; }
    }
}

control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    Seq() seq;
    Register<bit<8>, bit<8>>(256) last;
    apply {
        seq.apply(twice(hdr.h.a), twice(hdr.h.b), meta.x);
        last.write(hdr.h.b, twice(meta.x));
        hdr.h.b = meta.x;
    }
}

control D(packet_out pkt, inout headers_t hdr, in meta_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}

PNA_NIC(P(), C(), D()) main;
