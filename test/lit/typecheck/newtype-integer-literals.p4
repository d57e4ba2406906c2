// REQUIRES: p4-parser, p4include
// An integer literal stands for a value of a new type wherever one is taken
// in: as a table entry of a key of that type, as an argument of an extern
// function and of an action, as it does in an assignment or initializer,
// also an element of a struct's initializer, and also for a new type declared
// over a typedef (as PortId_t is).
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s 2>&1 | FileCheck --allow-empty --check-prefix=NONE %s
// RUN: test -s %t/out.json
#include <core.p4>
#include <pna.p4>
type bit<8> N8;
typedef bit<8> U8;
type U8 T8;
extern void fn(in N8 x);
extern void ft(in T8 x);
struct H { }
struct M { N8 n; bit<8> b; T8 t; }
struct S { N8 a; T8 b; }
parser P(packet_in pkt, out H hdr, inout M meta, in pna_main_parser_input_metadata_t istd) {
    state start { transition accept; }
}
control C(inout H hdr, inout M meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    action set(N8 v) { meta.n = v; }
    action put(in N8 v) { meta.n = v; }
    action tset(T8 v) { meta.t = v; }
    table t {
        key = { meta.n : exact; }
        actions = { set; NoAction; }
        const entries = { 1 : set(5); 2 : NoAction(); }
    }
    table u {
        key = { meta.t : exact; }
        actions = { tset; }
        const entries = { 1 : tset(5); }
        default_action = tset(6);
    }
    apply {
        meta.n = 3; N8 x = 4; fn(x); fn(7); put(9); t.apply();
        T8 y = 4; meta.t = 3; ft(y); ft(7); u.apply();
        S s = { 1, 2 };
        meta.n = s.a; meta.t = s.b;
        PortId_t q = 3;
        send_to_port(q);
        send_to_port(3);
    }
}
control D(packet_out pkt, inout H hdr, in M meta, in pna_main_output_metadata_t ostd) {
    apply { }
}
PNA_NIC(P(), C(), D()) main;
// NONE-NOT: error:
