// The target lays out one variable-width field per header.
// REQUIRES: p4-parser, p4include
// RUN: rm -rf %t && mkdir -p %t
// RUN: %not %qzm-pna -o %t/out.json %s 2>&1 | FileCheck %s --implicit-check-not=error:
// RUN: %not test -e %t/out.json
// CHECK: two-varbits.p4([[#@LINE+4]]): [--Werror=unsupported] error: header two_t: headers with multiple varbit fields are not supported
#include <core.p4>
#include <pna.p4>

header two_t {
    bit<8>     len;
    varbit<16> first;
    varbit<16> second;
}

struct headers_t { two_t two; }
struct metadata_t { }

parser P(packet_in pkt, out headers_t hdr, inout metadata_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start { transition accept; }
}

control C(inout headers_t hdr, inout metadata_t meta,
          in pna_main_input_metadata_t istd, inout pna_main_output_metadata_t ostd) {
    apply { }
}

control D(packet_out pkt, inout headers_t hdr, in metadata_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.two); }
}

PNA_NIC(P(), C(), D()) main;
