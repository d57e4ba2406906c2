// REQUIRES: p4include, pna-backend
// A table applied on two branches has one routing in the pipeline: each
// outcome (a hit or a miss, each action) must lead to the same place on both
// branches. Leading to the same tables for other outcomes is refused, not
// laid out as the first branch's routing; the same routing written with
// other switch labels is one table.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %not %qzm-pna -DHITMISS -o %t/hm.json %s 2>&1 | FileCheck --check-prefix=HITMISS %s
// RUN: test ! -e %t/hm.json
// RUN: %not %qzm-pna -DLABELS -o %t/labels.json %s 2>&1 | FileCheck --check-prefix=LABELS %s
// RUN: test ! -e %t/labels.json
// RUN: %qzm-pna -o %t/out.json %s
// RUN: python3 -c "import json, sys; p = json.load(open(sys.argv[1]))['pipelines'][0]; [print('table', t['name'], sorted(t['next_tables'].items(), key=str), t['base_default_next']) for t in p['tables']]" %t/out.json | FileCheck %s
// CHECK: table C.t [('C.a1', 'C.t2'), ('C.a2', 'C.t3')] None
#include <core.p4>
#include <pna.p4>
header h_t { bit<8> a; bit<8> b; bit<8> c; }
struct H { h_t h; }
struct M { }
parser P(packet_in pkt, out H hdr, inout M m, in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}
control C(inout H hdr, inout M m, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    action a1() { }
    action a2() { }
    action mark() { hdr.h.b = 1; }
    action mark3() { hdr.h.b = 3; }
    // HITMISS: cfg-shared-table-routing.p4([[@LINE+2]]): [--Werror=invalid] error: Program is not supported by this target, because table C.t has multiple successors
    // LABELS: cfg-shared-table-routing.p4([[@LINE+1]]): [--Werror=invalid] error: Program is not supported by this target, because table C.t has multiple successors
    table t  { key = { hdr.h.a : exact; } actions = { a1; a2; } default_action = a2(); size = 16; }
    table t2 { actions = { mark; } default_action = mark(); }
    table t3 { actions = { mark3; } default_action = mark3(); }
    apply {
#if defined(HITMISS)
        if (hdr.h.c == 0) {
            if (t.apply().hit) { t2.apply(); }
        } else {
            if (t.apply().miss) { t2.apply(); }
        }
#elif defined(LABELS)
        if (hdr.h.c == 0) {
            switch (t.apply().action_run) { a1: { t2.apply(); } default: { t3.apply(); } }
        } else {
            switch (t.apply().action_run) { a2: { t2.apply(); } default: { t3.apply(); } }
        }
#else
        if (hdr.h.c == 0) {
            switch (t.apply().action_run) { a1: { t2.apply(); } default: { t3.apply(); } }
        } else {
            switch (t.apply().action_run) { a2: { t3.apply(); } default: { t2.apply(); } }
        }
#endif
    }
}
control D(packet_out pkt, inout H hdr, in M m, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}
PNA_NIC(P(), C(), D()) main;
