// REQUIRES: p4include, pna-backend
// An lpm entry of a signed key whose mask is a negative number is no
// prefix: refused, as the P4Runtime entries refuse it (the prefix length
// of such a mask was once searched for without end).
// RUN: rm -rf %t && mkdir -p %t
// RUN: %not %qzm-pna -o %t/out.json %s 2>&1 | FileCheck %s
// RUN: %not %qzm-pna -DWIDE -o %t/out.json %s 2>&1 | FileCheck --check-prefix=WIDE %s
// RUN: test ! -e %t/out.json
// CHECK: error: -1 &&& -1: invalid mask for LPM key
// WIDE: error: 5 &&& -256: invalid mask for LPM key
#include <core.p4>
#include <pna.p4>

#ifdef WIDE
header h_t { int<16> b; }
#define ENTRY 16s5 &&& -256
#else
header h_t { int<8> b; }
#define ENTRY -1 &&& -1
#endif
struct headers_t { h_t h; }
struct meta_t { }

parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}
control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    action hit() { }
    table t {
        key = { hdr.h.b : lpm; }
        actions = { hit; }
        const entries = { ENTRY : hit(); }
    }
    apply { t.apply(); }
}
control D(packet_out pkt, inout headers_t hdr, in meta_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}
PNA_NIC(P(), C(), D()) main;
