// REQUIRES: p4include
// A controller addresses match fields and action parameters by name: two of
// one name in a table or an action are refused, not written into the P4Info.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %not %qzm-pna --p4runtime-files %t/p.txtpb %s 2>&1 | FileCheck --implicit-check-not=error: %s
// RUN: %qzm-pna -DUNIQUE --p4runtime-files %t/q.txtpb %s 2>&1 | FileCheck --allow-empty --check-prefix=UNIQUE %s
// UNIQUE-NOT: {{.}}
#include <core.p4>
#include <pna.p4>
header h_t { bit<8> a; bit<8> b; }
struct H { h_t h; }
struct M { }
parser P(packet_in pkt, out H h, inout M m, in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(h.h); transition accept; }
}
control C(inout H h, inout M m, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
#ifdef UNIQUE
    action set(bit<8> x, @name("v") bit<8> y) { h.h.b = x + y; }
    table t {
        key = { h.h.a : exact; h.h.b : ternary @name("b"); }
        actions = { set; }
    }
    table u {
        key = { h.h.a : exact; h.h.b : ternary; }
        actions = { set; }
    }
#else
    // CHECK: [[@LINE+2]]): [--Werror=duplicate] error: y: parameter name "v" of action C.set is already used by x
    // CHECK: [[@LINE+1]])
    action set(@name("v") bit<8> x, @name("v") bit<8> y) { h.h.b = x + y; }
    table t {
        // CHECK: [[@LINE+3]]): [--Werror=duplicate] error: h.h.b: match field name "h.h.a" of table C.t is already used by h.h.a
        // CHECK: [[@LINE+1]])
        key = { h.h.a : exact;
                h.h.b : ternary @name("h.h.a"); }
        actions = { set; }
    }
    table u {
        // CHECK: [[@LINE+2]]): [--Werror=duplicate] error: h.h.a: match field name "h.h.a" of table C.u is already used by h.h.a
        // CHECK: [[@LINE+1]])
        key = { h.h.a : exact; h.h.a : ternary; }
        actions = { set; }
    }
    // Keys are quoted as written: the IR prints a conditional as "?:".
    table w {
        // CHECK: [[@LINE+2]]): [--Werror=duplicate] error: h.h.a == 1 ? h.h.b : 2: match field name "k" of table C.w is already used by h.h.b == 1 ? h.h.a : 3
        // CHECK: [[@LINE+1]])
        key = { (h.h.b == 1 ? h.h.a : 3) : exact @name("k"); (h.h.a == 1 ? h.h.b : 2) : exact @name("k"); }
        actions = { set; }
    }
#endif
    apply { t.apply(); u.apply();
#ifndef UNIQUE
        w.apply();
#endif
    }
}
control D(packet_out pkt, inout H h, in M m, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(h.h); }
}
PNA_NIC(P(), C(), D()) main;
