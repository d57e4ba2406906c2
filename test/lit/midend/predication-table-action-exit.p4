// REQUIRES: p4include, pna-backend
// An action that exits, called under a condition from another action, is
// refused, also when a table lists it too: its own body, met first, runs
// the `exit` unconditionally, and the inlined copy shares that statement;
// taking the first meeting for both had the caller exit on every packet,
// its own statements and the condition gone.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %not %qzm-pna -o %t/out.json %s 2>&1 | FileCheck %s --implicit-check-not=error:
// RUN: test ! -e %t/out.json
// RUN: %not %qzm-pna -DOTHER_TABLE -o %t/out.json %s 2>&1 | FileCheck %s --implicit-check-not=error:
#include <core.p4>
#include <pna.p4>
header h_t { bit<8> b; bit<8> c; bit<8> d; bit<8> e; }
struct headers_t { h_t h; }
struct meta_t { bit<8> m; }
parser P(packet_in pkt, out headers_t hdr, inout meta_t meta, in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}
control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd, inout pna_main_output_metadata_t ostd) {
    action ay() { hdr.h.e = 0x55; exit; }
// CHECK: predication-table-action-exit.p4([[#@LINE-1]]): [--Werror=target-error] error: exit: Conditional execution in actions unsupported on this target
    action ax() {
        if (hdr.h.b == 2) { ay(); }
        hdr.h.d = 0x22;
    }
#ifdef OTHER_TABLE
    table u { key = { hdr.h.c : exact; } actions = { ay; NoAction; } }
    apply {
        u.apply();
        ax();
        hdr.h.c = 9;
    }
#else
    table t {
        key = { hdr.h.b : exact; }
        actions = { ax; ay; }
        const default_action = ax();
    }
    apply {
        t.apply();
        hdr.h.c = 9;
    }
#endif
}
control D(packet_out pkt, inout headers_t hdr, in meta_t meta, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}
PNA_NIC(P(), C(), D()) main;
