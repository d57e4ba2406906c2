// REQUIRES: p4include
// An assignment under a condition in an action that the target cannot
// select is refused once, quoting the statement as written: a header given
// a list becomes its setValid() and a copy per field, which were quoted as
// "hdr.h2" and "hdr.h2 = 1", each at a place of its own.
// RUN: %not %qzm-pna %s 2>&1 | FileCheck --implicit-check-not=error: %s
// CHECK: predication-written-statement.p4(23): [--Werror=target-error] error: hdr.h2 = { 1, 2 }: Conditional execution in actions unsupported on this target
// CHECK: predication-written-statement.p4(26): [--Werror=target-error] error: hdr.h2 = { hdr.h.b, hdr.h.a }: Conditional execution in actions unsupported on this target
// CHECK: predication-written-statement.p4(31): [--Werror=target-error] error: hdr.h2 = hdr.h: Conditional execution in actions unsupported on this target
#include <core.p4>
#include <pna.p4>

header h_t { bit<8> a; bit<8> b; }
struct H { h_t h; h_t h2; }
struct M { }

parser P(packet_in pkt, out H hdr, inout M m, in pna_main_parser_input_metadata_t i) {
    state start { pkt.extract(hdr.h); pkt.extract(hdr.h2); transition accept; }
}

control C(inout H hdr, inout M m, in pna_main_input_metadata_t i, inout pna_main_output_metadata_t o) {
    action listed() {
        if (hdr.h.a == 1) { hdr.h2 = { 1, 2 }; }
        // Over two lines, with a comment ending the first.
        if (hdr.h.a == 2) {
            hdr.h2 = { hdr.h.b,  // swapped
                       hdr.h.a };
        }
    }
    action copied() {
        if (hdr.h.a == 3) { hdr.h2 = hdr.h; }
    }
    table t { key = { hdr.h.b : exact; } actions = { listed; copied; } }
    apply { t.apply(); }
}

control D(packet_out pkt, inout H hdr, in M m, in pna_main_output_metadata_t o) {
    apply { pkt.emit(hdr.h); }
}

PNA_NIC(P(), C(), D()) main;
