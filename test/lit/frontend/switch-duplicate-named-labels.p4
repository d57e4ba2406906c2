// REQUIRES: p4include, pna-backend
// Labels that repeat one another but are written apart: an action named
// once as `ga` and once as `.ga`, and a named constant (folded into its
// value before the labels are compared) repeated in two switches, and one
// repeated twice. Each repeat is reported once, at the label as written and
// by its name.
// RUN: %not %qzm-pna -DACTIONS -o %t.json %s 2>&1 | FileCheck --check-prefix=ACTIONS --implicit-check-not=error: %s
// RUN: %not %qzm-pna -o %t.json %s 2>&1 | FileCheck --check-prefix=CONSTANTS --implicit-check-not=error: %s
#include <pna.p4>
header h_t { bit<8> k; bit<8> o; }
struct headers_t { h_t h; }
struct meta_t { }
const bit<8> ONE = 1;
parser P(packet_in pkt, out headers_t hdr, inout meta_t meta, in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; } }
action ga() {}
control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd, inout pna_main_output_metadata_t ostd) {
    action a() {}
    table t { key = { hdr.h.k : exact; } actions = { a; ga; } }
    apply {
#ifdef ACTIONS
        // ACTIONS: switch-duplicate-named-labels.p4([[# @LINE+2]]): [--Werror=invalid] error: .ga: duplicate case label ga
        // ACTIONS-NEXT: switch (t.apply().action_run) { ga: {} a: {} .ga: {} }
        switch (t.apply().action_run) { ga: {} a: {} .ga: {} }
#else
        // CONSTANTS: switch-duplicate-named-labels.p4([[# @LINE+2]]): [--Werror=invalid] error: ONE: duplicate case label ONE
        // CONSTANTS-NEXT: switch (hdr.h.k) { ONE: { hdr.h.o = 1; } ONE: {} }
        switch (hdr.h.k) { ONE: { hdr.h.o = 1; } ONE: {} }
        // CONSTANTS: switch-duplicate-named-labels.p4([[# @LINE+2]]): [--Werror=invalid] error: .ONE: duplicate case label 8w1
        // CONSTANTS-NEXT: switch (hdr.h.o) { 8w1: 2: .ONE: {} }
        switch (hdr.h.o) { 8w1: 2: .ONE: {} }
        // A label repeated twice is reported at each repeat, once.
        switch (hdr.h.k) {
            ONE: {}
            // CONSTANTS: switch-duplicate-named-labels.p4([[# @LINE+1]]): [--Werror=invalid] error: ONE: duplicate case label ONE
            ONE: {}
            // CONSTANTS: switch-duplicate-named-labels.p4([[# @LINE+1]]): [--Werror=invalid] error: ONE: duplicate case label ONE
            ONE: {}
        }
#endif
    } }
control D(packet_out pkt, inout headers_t hdr, in meta_t meta, in pna_main_output_metadata_t ostd) { apply { pkt.emit(hdr.h); } }
PNA_NIC(P(), C(), D()) main;
