// REQUIRES: p4include
// A negative value or mask of a ternary key has no P4Runtime form: it is
// refused at the entry (a value folded from a negation has no place of its
// own, and was reported without one).
// RUN: rm -rf %t && mkdir -p %t
// RUN: %not %qzm-pna --p4runtime-files %t/p.txtpb %s 2>&1 | FileCheck --implicit-check-not=error: %s
#include <core.p4>
#include <pna.p4>
header h_t { int<8> a; }
struct H { h_t h; }
struct M { }
parser P(packet_in pkt, out H h, inout M m, in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(h.h); transition accept; }
}
control C(inout H h, inout M m, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    table t {
        key = { h.h.a : ternary; }
        actions = { NoAction; }
        const entries = {
// CHECK: negative-ternary-values.p4([[# @LINE+1]]): [--Werror=unsupported] error: -1: Negative values not supported yet
            8s3 &&& -8s1 : NoAction();
        }
    }
    apply { t.apply(); }
}
control D(packet_out pkt, inout H h, in M m, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(h.h); }
}
PNA_NIC(P(), C(), D()) main;
