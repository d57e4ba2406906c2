// REQUIRES: p4include
// An action-list entry with a bad argument is reported once, at the
// argument. Typing the table's apply result walked the action list again:
// the error was repeated, then followed by a summary without a position.
// RUN: %not %qzm-pna %s 2>&1 | FileCheck %s --implicit-check-not="error:"
// CHECK: action-list-argument-error-once.p4([[# @LINE + 17]]): [--Werror=type-error] error: Field zz is not a member of header h_t
// CHECK: action-list-argument-error-once.p4([[# @LINE + 17]]): [--Werror=type-error] error: Field zz is not a member of header h_t
#include <core.p4>
#include <pna.p4>

header h_t { bit<8> a; bit<8> b; }
struct H { h_t h; }
struct M { bit<8> m; }

parser P(packet_in pkt, out H hdr, inout M meta, in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}

control C(inout H hdr, inout M meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    action b(inout bit<8> v) { v = 1; }
    action c() { }
    table t { key = { hdr.h.b : exact; } actions = { b(hdr.h.zz); } }
    table u { key = { hdr.h.a : exact; } actions = { b(hdr.h.zz); c; } }
    apply {
        t.apply();
        switch (u.apply().action_run) { c: { meta.m = 1; } default: { } }
    }
}

control D(packet_out pkt, inout H hdr, in M meta, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}

PNA_NIC(P(), C(), D()) main;
