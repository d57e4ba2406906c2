// REQUIRES: p4include
// The whole mid end over a small PNA program with an enum, a miss test, a
// switch on a value, direct action calls, ifs in actions, a complex key and
// a nested struct: none of these forms is left in its last dump, which
// parses and type-checks again (the declarations of the enum and of the
// inner struct stay, unused);
// the evaluator's dump exists.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna --top4 "MidEndLast,MidEnd_.*_EvaluatorPass" --dump %t %s
// RUN: ls %t | FileCheck --check-prefix=DUMPS %s
// DUMPS: complete-0001-P4::VESKA::PnaNicMidEnd_{{[0-9]+}}_MidEndLast.p4
// DUMPS: complete-0002-P4::VESKA::PnaNicMidEnd_{{[0-9]+}}_EvaluatorPass.p4
// RUN: FileCheck --check-prefix=LAST %s --input-file %t/complete-0001-P4::VESKA::PnaNicMidEnd_*_MidEndLast.p4
// LAST:     struct meta_t {
// LAST-NOT: inner_t
// LAST:     control MainControlImpl(
// LAST-NOT: {{^ *}}if (
// LAST-NOT: Kind
// LAST-NOT: + 8w1: exact
// LAST:     apply {
// LAST-NOT: .miss
// LAST-NOT: switch (hdr.h.b)
// LAST-NOT: {{^ *}}mark{{.*}}();
// LAST-NOT: Kind
// LAST:     control MainDeparserImpl(
// RUN: %qzm-pna %t/complete-0001-P4::VESKA::PnaNicMidEnd_*_MidEndLast.p4
// Without the entries that store the enum map and the toplevel block the
// compilation fails.
// RUN: %not %qzm-pna --excludeMidendPasses P4::VisitFunctor %s
// RUN: %qzm-pna --toJSON %t/complete.json %s
// RUN: %qzm-pna --fromJSON %t/complete.json
#include <core.p4>
#include <pna.p4>

enum Kind { SMALL, LARGE }
header h_t { bit<8> a; bit<8> b; }
struct headers_t { h_t h; }
struct inner_t { bit<8> x; Kind kind; }
struct meta_t { inner_t inner; bit<8> y; }

parser MainParserImpl(packet_in pkt, out headers_t hdr, inout meta_t meta,
                      in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.h);
        transition accept;
    }
}

control MainControlImpl(inout headers_t hdr, inout meta_t meta,
                        in pna_main_input_metadata_t istd,
                        inout pna_main_output_metadata_t ostd) {
    action classify(bit<8> limit) {
        if (hdr.h.a > limit) {
            meta.inner.kind = Kind.LARGE;
            meta.inner.x = hdr.h.a;
        } else {
            meta.inner.kind = Kind.SMALL;
        }
    }
    action mark() { hdr.h.b = meta.inner.x; }
    table sizes {
        key = { hdr.h.a + 8w1 : exact @name("next"); }
        actions = { classify; }
        default_action = classify(8w100);
    }
    apply {
        meta.inner.x = 0;
        if (sizes.apply().miss) {
            mark();
        }
        switch (hdr.h.b) {
            1: { meta.y = 2; }
            default: { meta.y = 3; }
        }
        if (meta.inner.kind == Kind.LARGE) {
            mark();
        }
    }
}

control MainDeparserImpl(packet_out pkt, inout headers_t hdr, in meta_t meta,
                         in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}

PNA_NIC(MainParserImpl(), MainControlImpl(), MainDeparserImpl()) main;
