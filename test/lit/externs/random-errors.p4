// REQUIRES: p4include, pna-backend
// The target refuses to load a Random whose max is not above its min, or
// whose bounds are no integers: such an instance is reported, and nothing
// is written.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %not %qzm-pna -o %t/out.json %s 2> %t/err.txt
// RUN: test ! -e %t/out.json
// RUN: FileCheck %s < %t/err.txt
// CHECK: random-errors.p4(33): [--Werror=unsupported] error: C.same: the target draws random values only from a range whose max is above its min
// CHECK: random-errors.p4(34): [--Werror=unsupported] error: C.reversed: the target draws random values only from a range whose max is above its min
// CHECK-NOT: error:
// RUN: %not %qzm-pna -DBOOL -o %t/bool.json %s 2>&1 | FileCheck --check-prefix=BOOL --implicit-check-not=error: %s
// BOOL: random-errors.p4([[# @LINE + 17]]): [--Werror=unsupported] error: false: the target draws random values only from a range of integers
#include <core.p4>
#include <pna.p4>

header eth_t { bit<48> dst; bit<48> src; bit<16> type; }
struct headers_t { eth_t eth; }
struct meta_t { bit<8> a; bit<8> b; bit<8> c; }

parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.eth); transition accept; }
}

control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    Random<bit<8>>(0, 1) fine;
#ifdef BOOL
    Random<bool>(false, true) coin;
    action draw() { meta.a = fine.read(); meta.b = (bit<8>)(bit<1>)coin.read(); }
#else
    Random<bit<8>>(7, 7) same;
    Random<bit<8>>(9, 3) reversed;
    action draw() { meta.a = fine.read(); meta.b = same.read(); meta.c = reversed.read(); }
#endif
    table t { key = { hdr.eth.dst: exact; } actions = { draw; } }
    apply { t.apply(); }
}

control D(packet_out pkt, inout headers_t hdr, in meta_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.eth); }
}

PNA_NIC(P(), C(), D()) main;
