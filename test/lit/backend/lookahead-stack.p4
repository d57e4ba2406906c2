// REQUIRES: p4include, pna-backend
// A lookahead of a header stack is read as one bit string and sliced into
// each element's fields, the elements made valid, as a lookahead of a
// struct is: the NIC takes lookaheads of bit strings only. The first
// element holds the first bits.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s 2> %t/err.txt
// RUN: test ! -s %t/err.txt
// RUN: %veska-json-check %t/out.json
// RUN: python3 -c "import json,sys; d=json.load(open(sys.argv[1])); [print(o['op'], json.dumps(o['parameters'])) for s in d['parsers'][0]['parse_states'] for o in s['parser_ops']]" %t/out.json | FileCheck %s
// CHECK: set [{"type": "field", "value": ["scalars", "[[T:tmp[_0-9]*]]"]}, {"type": "lookahead", "value": [0, 16]}]
// CHECK-NEXT: primitive [{"parameters": [{"type": "header", "value": "t[0]"}], "op": "add_header"}]
// CHECK-NEXT: set [{"type": "field", "value": ["t[0]", "a"]}, {{.*}}"value": ["scalars", "[[T]]"]}, "right": {"type": "hexstr", "value": "0xc"}{{.*}}"value": "0x0f"}}}}]
// CHECK-NEXT: set [{"type": "field", "value": ["t[0]", "b"]}, {{.*}}"value": ["scalars", "[[T]]"]}, "right": {"type": "hexstr", "value": "0x8"}{{.*}}"value": "0x0f"}}}}]
// CHECK-NEXT: primitive [{"parameters": [{"type": "header", "value": "t[1]"}], "op": "add_header"}]
// CHECK-NEXT: set [{"type": "field", "value": ["t[1]", "a"]}, {{.*}}"value": ["scalars", "[[T]]"]}, "right": {"type": "hexstr", "value": "0x4"}{{.*}}"value": "0x0f"}}}}]
// CHECK-NEXT: set [{"type": "field", "value": ["t[1]", "b"]}, {"type": "expression", "value": {"type": "expression", "value": {"op": "&", "left": {"type": "field", "value": ["scalars", "[[T]]"]}, "right": {"type": "hexstr", "value": "0x0f"}}}}]
// The local stack of the second lookahead, its second element selected on.
// CHECK-NEXT: set [{"type": "field", "value": ["scalars", "[[U:tmp[_0-9]*]]"]}, {"type": "lookahead", "value": [0, 16]}]
// CHECK: set [{"type": "field", "value": ["x_0[1]", "v"]}, {"type": "expression", "value": {"type": "expression", "value": {"op": "&", "left": {"type": "field", "value": ["scalars", "[[U]]"]}, "right": {"type": "hexstr", "value": "0xff"}}}}]
#include <core.p4>
#include <pna.p4>
header s_t { bit<8> v; }
header t_t { bit<4> a; bit<4> b; }
struct H { s_t[2] s; t_t[2] t; s_t o; }
struct M { }
parser P(packet_in pkt, out H hdr, inout M meta, in pna_main_parser_input_metadata_t istd) {
    state start {
        hdr.t = pkt.lookahead<t_t[2]>();
        s_t[2] x = pkt.lookahead<s_t[2]>();
        transition select(x[1].v) { 7: both; default: one; }
    }
    state both { pkt.extract(hdr.s.next); pkt.extract(hdr.s.next); transition accept; }
    state one { pkt.extract(hdr.o); transition accept; }
}
control C(inout H hdr, inout M meta, in pna_main_input_metadata_t istd, inout pna_main_output_metadata_t ostd) { apply { } }
control D(packet_out pkt, inout H hdr, in M meta, in pna_main_output_metadata_t ostd) { apply { pkt.emit(hdr.t); pkt.emit(hdr.s); pkt.emit(hdr.o); } }
PNA_NIC(P(), C(), D()) main;
