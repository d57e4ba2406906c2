// REQUIRES: p4include, pna-backend
// An enum over an illegal type (here `int` without a width, or a `type`)
// is reported once, at its declaration: not again without a position at
// each of the places the enum is used.
// RUN: %not %qzm-pna -o %t.json %s 2>&1 | FileCheck --check-prefixes=CHECK,INT %s
// RUN: %not %qzm-pna -DNEWTYPE -o %t.json %s 2>&1 | FileCheck --check-prefixes=CHECK,NEW %s
// CHECK-NOT: Illegal type for enum
// INT: enum-illegal-type-once.p4([[# @LINE+10]]): [--Werror=type-error] error: int: Illegal type for enum; only bit<> and int<> are allowed; note that the used type is unsized integral type
// NEW: enum-illegal-type-once.p4([[# @LINE+7]]): [--Werror=type-error] error: T8: Illegal type for enum; only bit<> and int<> are allowed; note that type-declared types are not allowed even if they are fixed-size
// CHECK-NOT: Illegal type for enum
// CHECK-NOT: Error while analyzing
#include <core.p4>
#include <pna.p4>
#ifdef NEWTYPE
type bit<8> T8;
enum T8 Kind_t { A = 1, B = 2, C = 3 }
#else
enum int Kind_t { A = 1, B = 2, C = 3 }
#endif
header eth_t { bit<48> dst; bit<48> src; bit<16> type; }
struct headers_t { eth_t eth; }
struct meta_t { Kind_t kind; }
parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.eth); transition accept; }
}
control Mark(inout meta_t meta, in Kind_t k) {
    apply { if (k == Kind_t.B) { meta.kind = Kind_t.C; } }
}
control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    Mark() m1;
    Mark() m2;
    apply {
        meta.kind = Kind_t.A;
        m1.apply(meta, Kind_t.B);
        m2.apply(meta, meta.kind);
    }
}
control D(packet_out pkt, inout headers_t hdr, in meta_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.eth); }
}
PNA_NIC(P(), C(), D()) main;
