// REQUIRES: p4include
// A negative table size is refused, with or without the P4Runtime files,
// and no pipeline is written (it used to become a size of 2^32 - 3).
// RUN: rm -rf %t && mkdir -p %t
// RUN: %not %qzm-pna -o %t/out.json %s 2>&1 | FileCheck --implicit-check-not=error: %s
// RUN: test ! -e %t/out.json
// CHECK: table-size-negative.p4([[@LINE+14]]): [--Werror=invalid] error: size: table size must not be negative
#include <core.p4>
#include <pna.p4>

header h_t { bit<8> k; }
struct headers_t { h_t h; }
struct meta_t { bit<8> x; }
parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}
control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    action a() { meta.x = 1; }
    table t { key = { hdr.h.k : exact; } actions = { a; } size = -3; }
    apply { t.apply(); }
}
control D(packet_out pkt, inout headers_t hdr, in meta_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}
PNA_NIC(P(), C(), D()) main;
