// REQUIRES: p4include
// The controller knows a translated type by its URI alone: an empty one is
// refused, as an empty @name is, and the type stays untranslated.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %not %qzm-pna --p4runtime-files %t/p.txtpb %s 2>&1 | FileCheck --implicit-check-not=error: %s
// RUN: FileCheck --check-prefix=INFO %s < %t/p.txtpb
// INFO:      key: "Blank_t"
// INFO-NEXT: value {
// INFO-NEXT:   original_type {
#include <core.p4>
#include <pna.p4>

@p4runtime_translation("", 16)
// CHECK: translation-empty-uri.p4([[#@LINE+1]]): [--Werror=invalid] error: Blank_t: the URI of @p4runtime_translation must not be empty
type bit<12> Blank_t;
header eth_h { bit<48> dst; bit<48> src; bit<16> type; }
struct headers_t { eth_h eth; }
struct meta_t { Blank_t tag; }
parser P(packet_in pkt, out headers_t h, inout meta_t m, in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(h.eth); transition accept; }
}
control C(inout headers_t h, inout meta_t m, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    action a(Blank_t t) { m.tag = t; }
    table t { key = { m.tag : exact; } actions = { a; } }
    apply { t.apply(); }
}
control D(packet_out pkt, inout headers_t h, in meta_t m, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(h.eth); }
}
PNA_NIC(P(), C(), D()) main;
