// REQUIRES: p4include
// The writes reaching each parser state, and the headers valid at its
// entry, are worked out once per state when the parser has no loop: a
// state that several others lead to (here `tail`, reached from `start` and
// from `more` through `extra`) waits until all of them are done, instead of
// being analysed again for each one done after it.
// RUN: %qzm-pna -o %t.json -T def_use:3 %s 2>&1 | FileCheck %s
// RUN: %qzm-pna -o %t.json -T simplifyDefUse:3 %s 2>&1 | FileCheck --check-prefix=VALID %s
// CHECK:     Traversing {{.*}} start/
// CHECK-NOT: Traversing {{.*}} tail/
// CHECK:     Traversing {{.*}} more/
// CHECK-NOT: Traversing {{.*}} tail/
// CHECK:     Traversing {{.*}} extra/
// CHECK:     Traversing {{.*}} tail/
// CHECK-NOT: Traversing {{.*}} tail/
// CHECK:     Traversing {{.*}} start/
// VALID:     Traversing state start {
// VALID-NOT: Traversing state tail {
// VALID:     Traversing state more {
// VALID-NOT: Traversing state tail {
// VALID:     Traversing state extra {
// VALID:     Traversing state tail {
// VALID-NOT: Traversing state tail {
// VALID:     Traversing state start {
#include <core.p4>
#include <pna.p4>
header h_t { bit<8> f; }
struct headers_t { h_t a; h_t b; h_t c; h_t d; h_t e; }
struct meta_t { }
parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.a);
        transition select(hdr.a.f) { 0: more; default: tail; }
    }
    state more {
        pkt.extract(hdr.b);
        transition select(hdr.b.f) { 0: accept; default: extra; }
    }
    state extra {
        pkt.extract(hdr.e);
        transition select(hdr.e.f) { 0: accept; default: tail; }
    }
    state tail {
        pkt.extract(hdr.c);
        transition select(hdr.c.f) { 0: accept; default: last; }
    }
    state last {
        pkt.extract(hdr.d);
        transition accept;
    }
}
control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    apply { }
}
control D(packet_out pkt, inout headers_t hdr, in meta_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr); }
}
PNA_NIC(P(), C(), D()) main;
