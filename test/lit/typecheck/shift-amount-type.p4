// REQUIRES: p4include, pna-backend
// A shift amount is an unsigned number: a bool, a struct or a `type` of
// bits is refused with a diagnostic (a bool once stopped the back end),
// while an unsigned field, an int constant and a serializable enum over
// unsigned bits are shifted by.
// RUN: %qzm-pna -o /dev/null %s
// RUN: %not %qzm-pna -DAMOUNT=meta.flag -o /dev/null %s 2>&1 | FileCheck --check-prefix=BOOL %s
// RUN: %not %qzm-pna -DAMOUNT=meta.pair -o /dev/null %s 2>&1 | FileCheck --check-prefix=STRUCT %s
// RUN: %not %qzm-pna -DAMOUNT=meta.port -o /dev/null %s 2>&1 | FileCheck --check-prefix=NEWTYPE %s
// BOOL: error: meta.flag: Shift amount must be an unsigned number
// STRUCT: error: meta.pair: Shift amount must be an unsigned number
// NEWTYPE: error: meta.port: Shift amount must be an unsigned number
#include <core.p4>
#include <pna.p4>

#ifndef AMOUNT
#define AMOUNT meta.amount
#endif

enum bit<4> Step { ONE = 1, TWO = 2 }
type bit<4> Port_t;
header h_t { bit<16> x; }
struct headers_t { h_t h; }
struct pair_t { bit<4> a; }
struct meta_t { bool flag; bit<4> amount; pair_t pair; Port_t port; }

parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}
control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    apply {
        hdr.h.x = hdr.h.x >> AMOUNT;
        hdr.h.x = hdr.h.x << 2;
        hdr.h.x = hdr.h.x << Step.TWO;
    }
}
control D(packet_out pkt, inout headers_t hdr, in meta_t meta, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}
PNA_NIC(P(), C(), D()) main;
