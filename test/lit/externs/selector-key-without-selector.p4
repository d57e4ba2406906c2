// REQUIRES: p4include, pna-backend
// A key of match kind selector feeds the table's action selector: on a table
// without one (no implementation, or an action profile) it is refused at
// the key, where it would have been left out of the table. With a declared
// or an inline selector it is the selector's input. A sliced key, which the
// mid end moves into a temporary, is quoted as written.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s 2> %t/err.txt
// RUN: test ! -s %t/err.txt
// RUN: %veska-json-check %t/out.json
// RUN: %not %qzm-pna -DLACKING -o %t/bad.json %s 2>&1 | FileCheck --implicit-check-not=error: %s
// RUN: test ! -e %t/bad.json
// CHECK: ([[# @LINE + 27]]): [--Werror=expected] error: hdr.eth.type: a key of match kind selector needs an ActionSelector as the table's implementation
// RUN: %not %qzm-pna -DLACKING -DPROFILED -o %t/bad.json %s 2>&1 | FileCheck --check-prefix=PROFILED --implicit-check-not=error: %s
// PROFILED: ([[# @LINE + 33]]): [--Werror=expected] error: hdr.eth.src: a key of match kind selector needs an ActionSelector as the table's implementation
// RUN: %not %qzm-pna -DLACKING -DPROFILED -DSLICED -o %t/bad.json %s 2>&1 | FileCheck --check-prefix=SLICED --implicit-check-not=error: %s
// SLICED: ([[# @LINE + 26]]): [--Werror=expected] error: hdr.eth.type[7:0]: a key of match kind selector needs an ActionSelector as the table's implementation
#include <core.p4>
#include <pna.p4>

header eth_t { bit<48> dst; bit<48> src; bit<16> type; }
struct H { eth_t eth; }
struct M { bit<8> x; }

parser P(packet_in pkt, out H hdr, inout M m, in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.eth); transition accept; }
}

control C(inout H hdr, inout M m, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    ActionSelector(PNA_HashAlgorithm_t.CRC32, 64, 10) sel;
    action a1(bit<8> v) { m.x = v; }
    table with_selector { key = { hdr.eth.dst: exact; hdr.eth.type: selector; } actions = { a1; }
                          pna_implementation = sel; }
    table inline_selector { key = { hdr.eth.src: exact; hdr.eth.type: selector; } actions = { a1; }
                            pna_implementation = ActionSelector(PNA_HashAlgorithm_t.CRC16, 32, 8); }
#ifdef LACKING
    ActionProfile(64) prof;
#ifndef PROFILED
    table bare { key = { hdr.eth.dst: exact; hdr.eth.type: selector; } actions = { a1; } }
#else
#ifdef SLICED
    table bare { key = { hdr.eth.dst: exact; hdr.eth.type[7:0]: selector; } actions = { a1; } }
#else
    table bare { key = { hdr.eth.dst: exact; } actions = { a1; } }
#endif
#endif
    table profiled { key = { hdr.eth.dst: exact; hdr.eth.src: selector; } actions = { a1; }
                     pna_implementation = prof; }
#endif
    apply {
        with_selector.apply();
        inline_selector.apply();
#ifdef LACKING
        bare.apply();
        profiled.apply();
#endif
    }
}

control D(packet_out pkt, inout H hdr, in M m, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.eth); }
}

PNA_NIC(P(), C(), D()) main;
