// REQUIRES: p4include, pna-backend
// The standard metadata's flags are 1-bit fields: read as a condition or as
// a value they are converted like the program's own booleans, so that a
// condition is a boolean and an assigned value is a number.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s 2> %t/err.txt
// RUN: test ! -s %t/err.txt
// RUN: python3 -c "import json, sys; d = json.load(open(sys.argv[1])); [print('cond', json.dumps(c['expression'])) for c in d['pipelines'][0]['conditionals']]; [print('action', a['name'], json.dumps(p['parameters'])) for a in d['actions'] for p in a['primitives'] if p['op'] == 'assign']; [print('parser', json.dumps(o)) for s in d['parsers'][0]['parse_states'] for o in s['parser_ops'] if o['op'] == 'set']" %t/out.json | FileCheck %s
// CHECK: cond {"type": "expression", "value": {"op": "d2b", "left": null, "right": {"type": "field", "value": ["pna_main_input_metadata", "recirculated"]}}}
// CHECK-NEXT: cond {"type": "expression", "value": {"op": "d2b", "left": null, "right": {"type": "field", "value": ["pna_main_input_metadata", "recirculated"]}}}
// CHECK-NEXT: cond {"type": "expression", "value": {"op": "and", "left": {"type": "expression", "value": {"op": "d2b", "left": null, "right": {"type": "field", "value": ["pna_main_input_metadata", "recirculated"]}}}, "right": {"type": "expression", "value": {"op": "d2b", "left": null, "right": {"type": "field", "value": ["scalars", "meta_t.seen"]}}}}}
// CHECK: action {{.*}} [{"type": "field", "value": ["scalars", "meta_t.again"]}, {"type": "expression", "value": {"type": "expression", "value": {"op": "b2d", "left": null, "right": {"type": "expression", "value": {"op": "d2b", "left": null, "right": {"type": "field", "value": ["pna_main_input_metadata", "recirculated"]}}}}}}]
// CHECK: parser {"parameters": [{"type": "field", "value": ["scalars", "meta_t.seen"]}, {"type": "expression", "value": {"type": "expression", "value": {"op": "b2d", "left": null, "right": {"type": "expression", "value": {"op": "d2b", "left": null, "right": {"type": "field", "value": ["pna_main_parser_input_metadata", "recirculated"]}}}}}}], "op": "set"}
#include <core.p4>
#include <pna.p4>

header eth_t { bit<48> dst; bit<48> src; bit<16> type; }
struct headers_t { eth_t eth; }
struct meta_t { bool again; bool seen; bit<8> mark; }

parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.eth);
        meta.seen = istd.recirculated;
        transition accept;
    }
}

control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    apply {
        if (istd.recirculated) {
            hdr.eth.type = 1;
        }
        if (!istd.recirculated) {
            hdr.eth.type = 2;
        }
        meta.again = istd.recirculated;
        hdr.eth.src = istd.recirculated && meta.seen ? 48w1 : 48w0;
    }
}

control D(packet_out pkt, inout headers_t hdr, in meta_t meta, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.eth); }
}

PNA_NIC(P(), C(), D()) main;
