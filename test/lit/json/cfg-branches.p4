// REQUIRES: p4include, pna-backend
// A table applied on several branches is one table when every application
// has the same successors, whatever the nesting of ifs, else-ifs and switch
// cases (a case without a statement falls through to the next); with other
// successors on one branch it is refused.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s
// RUN: python3 -c "import json, sys; p = json.load(open(sys.argv[1]))['pipelines'][0]; print('init', p['init_table']); [print('table', t['name'], sorted(t['next_tables'].items(), key=str), t['base_default_next']) for t in p['tables']]; [print('cond', c['name'], c['true_next'], c['false_next']) for c in p['conditionals']]" %t/out.json | FileCheck %s
// RUN: %not %qzm-pna -DBAD -o %t/bad.json %s 2>&1 | FileCheck --check-prefix=BAD %s
// RUN: test ! -e %t/bad.json
// CHECK:      init node_2
// CHECK-NEXT: table C.t [('C.a1', 'C.s'), ('NoAction', 'C.s')] C.s
// CHECK-NEXT: table C.u [('C.a1', 'C.s'), ('NoAction', 'C.s')] C.s
// CHECK-NEXT: table C.s [('C.a1', 'C.w'), ('C.a2', 'C.w'), ('NoAction', None)] None
// CHECK-NEXT: table C.w [('C.a2', None), ('NoAction', None)] None
// CHECK-NEXT: cond node_2 C.t node_4
// CHECK-NEXT: cond node_4 node_5 node_7
// CHECK-NEXT: cond node_5 C.t C.s
// CHECK-NEXT: cond node_7 C.u C.s
#include <core.p4>
#include <pna.p4>
header h_t { bit<32> a; bit<32> b; }
struct headers_t { h_t h; }
struct meta_t { bit<8> x; }
parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}
control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    action a1() { hdr.h.b = 1; }
    action a2() { hdr.h.b = 2; }
    // BAD: cfg-branches.p4([[@LINE+1]]): [--Werror=invalid] error: Program is not supported by this target, because table C.t has multiple successors
    table t { key = { hdr.h.a: exact; } actions = { a1; } }
    table s { key = { hdr.h.a: exact; } actions = { a1; a2; } }
    table u { key = { hdr.h.b: exact; } actions = { a1; } }
    table w { key = { hdr.h.b: exact; } actions = { a2; } }
    apply {
        if (meta.x == 1) {
            t.apply();
        } else if (meta.x == 2) {
            if (meta.x == 3) { t.apply(); }
#ifdef BAD
            else { t.apply(); w.apply(); }
#endif
        } else if (meta.x == 4) {
            u.apply();
        }
        switch (s.apply().action_run) {
            a1:
            a2: { w.apply(); }
            default: { }
        }
    }
}
control D(packet_out pkt, inout headers_t hdr, in meta_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}
PNA_NIC(P(), C(), D()) main;
