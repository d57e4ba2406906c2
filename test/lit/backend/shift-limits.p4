// The target shifts by at most 256 (a value wide enough that the front end
// does not fold the shift away), and by amounts of at most 8 bits.
// REQUIRES: p4-parser, p4include
// RUN: rm -rf %t && mkdir -p %t
// RUN: %not %qzm-pna -o %t/out.json %s 2>&1 | FileCheck %s --implicit-check-not=error
// RUN: %not test -e %t/out.json
// RUN: %qzm-pna -DACCEPTED -o %t/ok.json %s
// RUN: test -s %t/ok.json
#include <core.p4>
#include <pna.p4>

header h_t {
    bit<32> x;
    bit<8>  a8;
    bit<9>  a9;
    bit<7>  pad;
}

struct headers_t {
    h_t h;
}

struct metadata_t {
    bit<32>  r;
    bit<320> wide;
    bit<320> w;
}

parser P(packet_in pkt, out headers_t hdr, inout metadata_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.h);
        transition accept;
    }
}

control C(inout headers_t hdr, inout metadata_t meta,
          in pna_main_input_metadata_t istd, inout pna_main_output_metadata_t ostd) {
    apply {
        meta.w = meta.wide << 256;
        meta.r = hdr.h.x >> hdr.h.a8;
#ifndef ACCEPTED
        meta.w = meta.wide << 257;
        meta.r = hdr.h.x >> hdr.h.a9;
#endif
    }
}
// CHECK: shift-limits.p4([[#@LINE-5]]): [--Werror=overlimit] error: meta.wide << 257: shift amount limited to 256 on this target
// CHECK: shift-limits.p4([[#@LINE-5]]): [--Werror=overlimit] error: hdr.h.x >> hdr.h.a9: shift amount limited to 8 bits on this target

control D(packet_out pkt, inout headers_t hdr, in metadata_t meta,
          in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.h);
    }
}

PNA_NIC(P(), C(), D()) main;
