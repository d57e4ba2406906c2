// REQUIRES: p4include
// A variable index that holds a constant out of its stack's range is a
// run-time access, legal in P4 (the write does nothing, the read is
// unspecified): copy propagation used to turn it into that constant, which
// the type checker then refused as an index out of range. The variable now
// stays, in the control and in the parser, with and without optimisation;
// an index in range is still propagated. The same holds for an index computed
// from values that copy propagation knows (a slice of a header field just
// set, a sum of a variable), which constant folding used to turn into the
// refused constant.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s 2>&1 | FileCheck --allow-empty --check-prefix=QUIET %s
// RUN: %qzm-pna -O0 -o %t/o0.json %s 2>&1 | FileCheck --allow-empty --check-prefix=QUIET %s
// QUIET-NOT: {{warning:|error:|Compiler Bug}}
// RUN: python3 -c "import json,sys; d=json.load(open(sys.argv[1])); print(json.dumps([d['parsers'], d['actions']]))" %t/out.json | FileCheck %s
// RUN: python3 -c "import json,sys; d=json.load(open(sys.argv[1])); print(json.dumps([d['parsers'], d['actions']]))" %t/o0.json | FileCheck %s
// CHECK: "op": "dereference_header_stack", "left": {"type": "header_stack", "value": "s"}, "right": {"type": "field", "value": ["scalars", "j_0"]}
// CHECK: "op": "dereference_header_stack", "left": {"type": "header_stack", "value": "s"}, "right": {"type": "field", "value": ["scalars", "i_0"]}
// CHECK: ["s[1]", "a"]}, {"type": "hexstr", "value": "0x06"}
// CHECK: "op": "dereference_header_stack", "left": {"type": "header_stack", "value": "s"}, "right": {"type": "expression", "value": {"op": "&", "left": {"type": "field", "value": ["o", "a"]}, "right": {"type": "hexstr", "value": "0x03"}}}
// CHECK: "op": "dereference_header_stack", "left": {"type": "header_stack", "value": "s"}, "right": {"type": "expression", "value": {"op": "&", "left": {"type": "expression", "value": {"op": "+", "left": {"type": "field", "value": ["scalars", "x_0"]}, "right": {"type": "hexstr", "value": "0x01"}}}, "right": {"type": "hexstr", "value": "0x03"}}}
// CHECK-NOT: dereference_header_stack
// CHECK: ["s[1]", "a"]}, {"type": "hexstr", "value": "0x08"}
#include <core.p4>
#include <pna.p4>

header h_t { bit<8> a; }
struct headers_t { h_t o; h_t[2] s; }
struct meta_t { bit<8> m; }

parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.o);
        pkt.extract(hdr.s[0]);
        pkt.extract(hdr.s[1]);
        bit<8> j = 9;
        hdr.s[j].a = 3;
        transition accept;
    }
}
control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    apply {
        bit<8> i = 7;
        bit<8> k = 1;
        hdr.s[i].a = 5;
        hdr.s[k].a = 6;
        hdr.o.a = 7;
        hdr.s[hdr.o.a[1:0]].a = 4;
        bit<2> x = 1;
        hdr.s[x + 1].a = 2;
        bit<2> y = 0;
        hdr.s[y + 1].a = 8;
    }
}
control D(packet_out pkt, inout headers_t hdr, in meta_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.o); pkt.emit(hdr.s); }
}
PNA_NIC(P(), C(), D()) main;
