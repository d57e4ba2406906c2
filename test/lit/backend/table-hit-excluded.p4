// REQUIRES: p4include, pna-backend
// With TableHit excluded, a table's hit stored in a variable (plain or
// negated, also with &=, |= and ^=) is left in the assignment, which the
// back end moves into an action, where no table is applied: it is refused
// naming the pass, at the hit as written (it was 'apply cannot be called
// from actions' about a program that calls no apply from an action). In
// full, the program compiles.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %not %qzm-pna --excludeMidendPasses TableHit -o %t/out.json %s 2>&1 \
// RUN:   | FileCheck --implicit-check-not=error: %s
// RUN: test ! -e %t/out.json
// RUN: %qzm-pna -o %t/full.json %s 2>&1 | FileCheck --allow-empty --check-prefix=FULL %s
// RUN: %veska-json-check %t/full.json
// FULL-NOT: {{.}}
#include <core.p4>
#include <pna.p4>
header h_t { bit<8> a; bit<8> b; }
struct headers_t { h_t h; }
struct meta_t { bool hit; bool missed; }
parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}
control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    action set(bit<8> v) { hdr.h.b = v; }
    table t { key = { hdr.h.a : exact; } actions = { set; NoAction; } }
    table u { key = { hdr.h.b : exact; } actions = { set; NoAction; } }
    apply {
        meta.hit = t.apply().hit;
        // CHECK: table-hit-excluded.p4([[# @LINE-1]]): [--Werror=unsupported] error: t.apply().hit: a table's hit is stored in a variable only once TableHit has made the assignment a condition on it, which cannot be excluded here
        // CHECK-NEXT: {{^}}        meta.hit = t.apply().hit;
        // CHECK-NEXT: {{^                   \^{13}$}}
        meta.missed = !u.apply().hit;
        // CHECK: table-hit-excluded.p4([[# @LINE-1]]): [--Werror=unsupported] error: u.apply().hit: a table's hit
        if (meta.hit && meta.missed) { hdr.h.a = 1; }
    }
}
control D(packet_out pkt, inout headers_t hdr, in meta_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}
PNA_NIC(P(), C(), D()) main;
