// REQUIRES: p4include, pna-backend
// The index of a stack element picked at run time is a value read, also
// where the element is written: a boolean variable, metadata field or
// validity in it is converted to the boolean the NIC tests ("d2b"), in a
// control, an action and a parser state alike, as when the element is read.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s 2>&1 | FileCheck --allow-empty --check-prefix=QUIET %s
// RUN: %veska-json-check %t/out.json
// RUN: python3 %S/Inputs/assignments.py %t/out.json | FileCheck %s
// RUN: python3 %S/Inputs/assignments.py --parser %t/out.json | FileCheck --check-prefix=PARSER %s
// RUN: FileCheck --check-prefix=HEADER %s < %t/out.json
// QUIET-NOT: {{error|warning}}
// CHECK:      st[((d2b scalars.meta_t.flag) ? 1 : 0)].1 = {"type": "runtime_data", "value": 0}
// CHECK:      st[((d2b scalars.on_0) ? 0 : 1)].2 = 119
// CHECK-NEXT: st[(((d2b h.$valid$) and (d2b scalars.on_0)) ? 1 : 0)].3 = 85
// PARSER:     st[((d2b scalars.seen_0) ? 0 : 1)].0 = 102
// HEADER:      "op" : "assign_header",
// HEADER:      "op" : "dereference_header_stack",
// HEADER:      "op" : "?",
// HEADER:      "cond" : {
// HEADER-NEXT:   "type" : "expression",
// HEADER-NEXT:   "value" : {
// HEADER-NEXT:     "op" : "d2b",
#include <core.p4>
#include <pna.p4>
header h_t { bit<8> a; bit<8> b; bit<8> c; bit<8> d; }
struct headers_t { h_t[2] st; h_t h; }
struct meta_t { bool flag; }
parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    bool seen = false;
    state start {
        pkt.extract(hdr.st.next);
        pkt.extract(hdr.st.next);
        pkt.extract(hdr.h);
        transition select(hdr.h.d) { 4: four; default: write; }
    }
    state four { seen = true; transition write; }
    state write { hdr.st[seen ? 1w0 : 1w1].a = 0x66; transition accept; }
}
control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    action pick(bit<8> v) {
        hdr.st[meta.flag ? 1w1 : 1w0].b = v;
    }
    table t { key = { hdr.h.a : exact; } actions = { pick; NoAction; } default_action = NoAction(); }
    apply {
        bool on = false;
        if (hdr.h.d == 4) { on = true; }
        hdr.st[on ? 1w0 : 1w1].c = 0x77;
        hdr.st[hdr.h.isValid() && on ? 1w1 : 1w0].d = 0x55;
        hdr.st[on ? 1w1 : 1w0] = hdr.h;
        meta.flag = hdr.h.b == 2;
        t.apply();
    }
}
control D(packet_out pkt, inout headers_t hdr, in meta_t meta,
          in pna_main_output_metadata_t ostd) { apply { pkt.emit(hdr.st); pkt.emit(hdr.h); } }
PNA_NIC(P(), C(), D()) main;
