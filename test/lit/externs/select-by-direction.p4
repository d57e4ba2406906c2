// REQUIRES: p4include, pna-backend
// SelectByDirection is a pure choice: the target's conditional operator
// computes it, the network-side value when the flag is set. Wherever the
// call stands (a control's statement, an action with its data, an operand
// of a larger expression, a parser state) it becomes "?" with the flag as
// the condition and the two values in order (the flag's copy is propagated).
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s 2> %t/err.txt
// RUN: test ! -s %t/err.txt
// RUN: python3 -c "import json, sys; d = json.load(open(sys.argv[1])); [print('action', json.dumps(p['parameters'])) for a in d['actions'] for p in a['primitives'] if '\"?\"' in json.dumps(p)]; [print('parser', json.dumps(o['parameters'])) for s in d['parsers'][0]['parse_states'] for o in s['parser_ops'] if '\"?\"' in json.dumps(o)]" %t/out.json | FileCheck %s
// CHECK: action [{"type": "field", "value": ["scalars", "meta_t.mark"]}, {"type": "expression", "value": {"type": "expression", "value": {"op": "?", "left": {"type": "local", "value": 0}, "right": {"type": "local", "value": 1}, "cond": {"type": "expression", "value": {"op": "d2b", "left": null, "right": {"type": "field", "value": ["scalars", "meta_t.net"]}}}}}}]
// CHECK-NEXT: action [{"type": "field", "value": ["scalars", "meta_t.local"]}, {"type": "expression", "value": {"type": "expression", "value": {"op": "?", "left": {"type": "field", "value": ["eth", "dst"]}, "right": {"type": "field", "value": ["eth", "src"]}, "cond": {"type": "expression", "value": {"op": "!=", "left": {"type": "field", "value": ["pna_main_input_metadata", "input_port"]}, "right": {"type": "hexstr", "value": "0x00000000"}}}}}}]
// CHECK-NEXT: action [{"type": "field", "value": ["eth", "type"]}, {"type": "expression", "value": {"type": "expression", "value": {"op": "&", "left": {"type": "expression", "value": {"op": "+", "left": {"type": "expression", "value": {"op": "?", "left": {"type": "field", "value": ["eth", "type"]}, "right": {"type": "hexstr", "value": "0x0800"}, "cond": {"type": "expression", "value": {"op": "!=", "left": {"type": "field", "value": ["pna_main_input_metadata", "input_port"]}, "right": {"type": "hexstr", "value": "0x00000000"}}}}}, "right": {"type": "hexstr", "value": "0x0001"}}}, "right": {"type": "hexstr", "value": "0xffff"}}}}]
// CHECK-NEXT: parser [{"type": "field", "value": ["scalars", "meta_t.first"]}, {"type": "expression", "value": {"type": "expression", "value": {"op": "?", "left": {"type": "field", "value": ["eth", "src"]}, "right": {"type": "field", "value": ["eth", "dst"]}, "cond": {"type": "expression", "value": {"op": "==", "left": {"type": "field", "value": ["pna_main_parser_input_metadata", "input_port"]}, "right": {"type": "hexstr", "value": "0x00000000"}}}}}}]
#include <core.p4>
#include <pna.p4>

header eth_t { bit<48> dst; bit<48> src; bit<16> type; }
struct headers_t { eth_t eth; }
struct meta_t { bool net; bit<48> local; bit<48> first; bit<8> mark; }

parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.eth);
        meta.first = SelectByDirection(istd.input_port == (PortId_t) 0, hdr.eth.src, hdr.eth.dst);
        transition accept;
    }
}

control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    action mark(bit<8> fromNet, bit<8> fromHost) {
        meta.mark = SelectByDirection(meta.net, fromNet, fromHost);
    }
    table marks {
        key = { hdr.eth.type : exact; }
        actions = { mark; NoAction; }
        default_action = NoAction();
        size = 4;
    }
    apply {
        meta.net = istd.input_port != (PortId_t) 0;
        meta.local = SelectByDirection(meta.net, hdr.eth.dst, hdr.eth.src);
        marks.apply();
        hdr.eth.type = SelectByDirection(meta.net, hdr.eth.type, 16w0x0800) + 1;
    }
}

control D(packet_out pkt, inout headers_t hdr, in meta_t meta, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.eth); }
}

PNA_NIC(P(), C(), D()) main;
