// REQUIRES: p4include
// A table without a default action gets NoAction as its default: when the
// program lists NoAction as @tableonly, the refusal points at that listing,
// as the implicit default has no place of its own. An explicit default keeps
// its own place.
// RUN: %not %qzm-pna %s 2>&1 | FileCheck --implicit-check-not=error: %s
// RUN: %not %qzm-pna -DEXPLICIT %s 2>&1 | FileCheck --check-prefix=EXPLICIT --implicit-check-not=error: %s
// CHECK: tableonly-implicit-default.p4([[# @LINE + 19]]): [--Werror=type-error] error: default_action: Action marked with tableonly used as default action
// CHECK-NEXT: actions = { @tableonly NoAction; a; }
// EXPLICIT: tableonly-implicit-default.p4([[# @LINE + 22]]): [--Werror=type-error] error: default_action: Action marked with tableonly used as default action
// EXPLICIT-NEXT: default_action = a();
#include <core.p4>
#include <pna.p4>

header h_t { bit<8> f; }
struct H { h_t h; }
struct M { bit<8> a; }

parser P(packet_in pkt, out H hdr, inout M m, in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}

control C(inout H hdr, inout M m, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    action a() { m.a = 1; }
#ifndef EXPLICIT
    table t { key = { m.a : exact; } actions = { @tableonly NoAction; a; } }
#else
    table t {
        key = { m.a : exact; }
        actions = { NoAction; @tableonly a; }
        default_action = a();
    }
#endif
    apply { t.apply(); }
}

control D(packet_out pkt, inout H hdr, in M m, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}

PNA_NIC(P(), C(), D()) main;
