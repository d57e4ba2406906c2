// REQUIRES: p4include, pna-backend
// A table applied in an argument of an action in another table's action
// list is refused at the application and at the call that holds it, each
// quoted as written, not in the compiler's form, which showed a named
// constant and its sum folded ("8w18").
// RUN: %not %qzm-pna -o %t.json %s 2>&1 | FileCheck %s --implicit-check-not=error: --implicit-check-not=8w18
// CHECK: table-in-action-argument.p4([[# @LINE + 15]]): [--Werror=unsupported] error: t1.apply(): table invocation in action argument
// CHECK: table-in-action-argument.p4([[# @LINE + 14]]): [--Werror=unsupported] error: set(t1.apply().hit, K + 0x0F): table invocation in action argument
#include <core.p4>
#include <pna.p4>
header h_t { bit<8> a; bit<8> b; }
struct H { h_t h; }
struct M { }
parser P(packet_in pkt, out H hdr, inout M meta, in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}
const bit<8> K = 3;
control C(inout H hdr, inout M meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    action set(in bool w, in bit<8> q, bit<8> v) { hdr.h.a = w ? v : q; }
    table t1 { key = { hdr.h.a : exact; } actions = { NoAction; } }
    table t2 { key = { hdr.h.b : exact; } actions = { set(t1.apply().hit, K + 0x0F); } }
    apply { t2.apply(); }
}
control D(packet_out pkt, inout H hdr, in M meta, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}
PNA_NIC(P(), C(), D()) main;
