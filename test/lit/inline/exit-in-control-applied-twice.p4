// REQUIRES: p4include, pna-backend
// Each inlined copy of a control gets statements of its own, the ones
// without children (exit, return, an empty statement) too: two instances of
// a control that leaves the pipeline, on one branch, on both or at its end,
// compile without a diagnostic, and every copy keeps its own exit.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s 2>&1 | FileCheck --allow-empty --check-prefix=QUIET %s
// RUN: python3 -c "import json, sys; j = json.load(open(sys.argv[1])); p = j['pipelines'][0]; ops = {a['id']: [q['op'] for q in a['primitives']] for a in j['actions']}; print('init', p['init_table']); [print('table', t['name'], ops[t['default_entry']['action_id']], sorted(t['next_tables'].values(), key=str)) for t in p['tables']]; [print('cond', c['name'], c['true_next'], c['false_next']) for c in p['conditionals']]" %t/out.json | FileCheck %s
// QUIET-NOT: {{.}}
// CHECK:      init node_2
// CHECK-NEXT: table tbl_exitincontrolappliedtwice{{[0-9]+}} ['exit'] ['node_4']
// CHECK-NEXT: table tbl_exitincontrolappliedtwice{{[0-9]+}}_0 ['exit'] ['node_6']
// CHECK-NEXT: table tbl_exitincontrolappliedtwice{{[0-9]+}} ['exit'] ['node_14']
// CHECK-NEXT: table tbl_exitincontrolappliedtwice{{[0-9]+}}_0 ['exit'] ['node_14']
// CHECK-NEXT: table tbl_exitincontrolappliedtwice{{[0-9]+}}_1 ['exit'] ['node_14']
// CHECK-NEXT: table tbl_exitincontrolappliedtwice{{[0-9]+}}_2 ['exit'] ['node_14']
// CHECK-NEXT: table tbl_exitincontrolappliedtwice{{[0-9]+}} ['assign', 'exit'] [None]
// CHECK-NEXT: table tbl_exitincontrolappliedtwice{{[0-9]+}}_0 ['assign', 'exit'] [None]
// CHECK-NEXT: cond node_2 tbl_exitincontrolappliedtwice{{[0-9]+}} node_4
// CHECK-NEXT: cond node_4 tbl_exitincontrolappliedtwice{{[0-9]+}}_0 node_6
// CHECK-NEXT: cond node_6 node_7 node_10
// CHECK-NEXT: cond node_7 tbl_exitincontrolappliedtwice{{[0-9]+}} tbl_exitincontrolappliedtwice{{[0-9]+}}_0
// CHECK-NEXT: cond node_10 node_11 node_14
// CHECK-NEXT: cond node_11 tbl_exitincontrolappliedtwice{{[0-9]+}}_1 tbl_exitincontrolappliedtwice{{[0-9]+}}_2
// CHECK-NEXT: cond node_14 node_15 node_17
// CHECK-NEXT: cond node_15 None tbl_exitincontrolappliedtwice{{[0-9]+}}
// CHECK-NEXT: cond node_17 None tbl_exitincontrolappliedtwice{{[0-9]+}}_0
#include <core.p4>
#include <pna.p4>
header h_t { bit<8> d; bit<8> e; }
struct hs_t { h_t h; }
struct m_t { bit<8> y; }
parser P(packet_in pkt, out hs_t hdr, inout m_t m, in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}
control OneBranch(inout hs_t hdr, in bit<8> v) {
    apply { if (hdr.h.d == v) { exit; } }
}
control BothBranches(inout hs_t hdr, in bit<8> v) {
    apply { if (hdr.h.e == v) { exit; } else { exit; } }
}
control AtEnd(inout hs_t hdr, inout m_t m, in bit<8> v) {
    apply {
        if (hdr.h.d == v) { return; } else { ; }
        m.y = v;
        exit;
    }
}
control C(inout hs_t hdr, inout m_t m, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    OneBranch() one1;
    OneBranch() one2;
    BothBranches() both1;
    BothBranches() both2;
    AtEnd() end1;
    AtEnd() end2;
    apply {
        one1.apply(hdr, 1);
        one2.apply(hdr, 2);
        if (m.y == 0) { both1.apply(hdr, 3); } else if (m.y == 1) { both2.apply(hdr, 4); }
        if (hdr.h.e == 5) { end1.apply(hdr, m, 5); } else { end2.apply(hdr, m, 6); }
    }
}
control D(packet_out pkt, inout hs_t hdr, in m_t m, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}
PNA_NIC(P(), C(), D()) main;
