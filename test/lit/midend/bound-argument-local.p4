// REQUIRES: p4include, pna-backend
// With the removal of action parameters excluded, a table's action list
// keeps the argument it binds, here the variable made for '_': the local
// copy propagation keeps that variable declared, and the back end refuses
// the bound argument rather than the compilation ending in an internal
// error about a declaration it cannot find.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %not %qzm-pna --excludeFrontendPasses RemoveActionParameters -o %t/out.json %s 2>&1 \
// RUN:   | FileCheck %s
// RUN: test ! -e %t/out.json
// CHECK: bound-argument-local.p4([[# @LINE+18]]): [--Werror=unsupported] error: a: actions in action list with arguments not supported
// CHECK-NOT: Compiler Bug
// CHECK-NOT: declaration not found
#include <core.p4>
#include <pna.p4>

header h_t { bit<8> a; }
struct headers_t { h_t h; }
struct meta_t { bit<8> x; }

parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}

control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    action a(out bit<8> q) { q = 1; }
    table t { key = { hdr.h.a : exact; } actions = { a(_); } default_action = a(_); }
    apply { t.apply(); }
}

control D(packet_out pkt, inout headers_t hdr, in meta_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}

PNA_NIC(P(), C(), D()) main;
