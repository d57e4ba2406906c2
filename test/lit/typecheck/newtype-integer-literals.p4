// REQUIRES: p4-parser, p4include
// An integer literal stands for a value of a new type wherever one is taken
// in: as a table entry of a key of that type, as an argument of an extern
// function and of an action, as it does in an assignment or initializer.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s 2>&1 | FileCheck --allow-empty --check-prefix=NONE %s
// RUN: test -s %t/out.json
#include <core.p4>
#include <pna.p4>
type bit<8> N8;
extern void fn(in N8 x);
struct H { }
struct M { N8 n; bit<8> b; }
parser P(packet_in pkt, out H hdr, inout M meta, in pna_main_parser_input_metadata_t istd) {
    state start { transition accept; }
}
control C(inout H hdr, inout M meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    action set(N8 v) { meta.n = v; }
    action put(in N8 v) { meta.n = v; }
    table t {
        key = { meta.n : exact; }
        actions = { set; NoAction; }
        const entries = { 1 : set(5); 2 : NoAction(); }
    }
    apply { meta.n = 3; N8 x = 4; fn(x); fn(7); put(9); t.apply(); }
}
control D(packet_out pkt, inout H hdr, in M meta, in pna_main_output_metadata_t ostd) {
    apply { }
}
PNA_NIC(P(), C(), D()) main;
// NONE-NOT: error:
