// REQUIRES: p4include, pna-backend
// A word of @command_line that is not a string is skipped with a warning,
// and the compilation goes on: the annotation's body is not refused later
// as well, nor are its names looked up.
// RUN: %qzm-pna -o %t.json %s 2>&1 | FileCheck %s --implicit-check-not=error
// CHECK: warning: ignoring non-string 1 in @command_line
// CHECK: warning: ignoring non-string verbose in @command_line
// CHECK: warning: ignoring non-string hdr.h.a in @command_line
// CHECK-NOT: warning
// RUN: %veska-json-check %t.json
#include <core.p4>
#include <pna.p4>
header h_t { bit<8> a; }
struct H { h_t h; }
struct M { bit<8> x; }
@command_line("--Wdisable=unused", 1, verbose, hdr.h.a)
const bit<8> K = 1;
parser P(packet_in pkt, out H hdr, inout M m, in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}
control C(inout H hdr, inout M m, in pna_main_input_metadata_t istd, inout pna_main_output_metadata_t ostd) {
    apply { hdr.h.a = K; }
}
control D(packet_out pkt, inout H hdr, in M m, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}
PNA_NIC(P(), C(), D()) main;
