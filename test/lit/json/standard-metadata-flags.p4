// REQUIRES: p4include, pna-backend
// The flags of the standard metadata are one-bit fields of the NIC: a
// condition reads one through "d2b", as it reads a flag of the program's
// own metadata, and a copy into a flag of the program's turns that boolean
// back into a value; a key takes the field itself.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s 2> %t/err.txt
// RUN: test ! -s %t/err.txt
// RUN: python3 -c "import json, sys; j = json.load(open(sys.argv[1])); [print('cond', c['source_info']['source_fragment'], json.dumps(c['expression'], sort_keys=True)) for c in j['pipelines'][0]['conditionals']]; [print('set', json.dumps(o['parameters'], sort_keys=True)) for s in j['parsers'][0]['parse_states'] for o in s['parser_ops'] if o['op'] == 'set']; [print('key', json.dumps(k['target'])) for t in j['pipelines'][0]['tables'] for k in t['key']]" %t/out.json | FileCheck %s
#include <core.p4>
#include <pna.p4>

header h_t { bit<8> a; }
struct headers_t { h_t h; }
struct meta_t { bool again; bool first; }

parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start {
        meta.first = istd.recirculated;
        pkt.extract(hdr.h);
        transition accept;
    }
}

control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    action mark(bit<8> v) { hdr.h.a = v; }
    table t {
        key = { istd.recirculated: exact; }
        actions = { mark; NoAction; }
        default_action = NoAction;
    }
    apply {
        meta.again = hdr.h.a == 3;
        if (istd.recirculated) {
            hdr.h.a = 1;
        }
        if (!istd.recirculated && meta.again) {
            hdr.h.a = 2;
        }
        t.apply();
    }
}

control D(packet_out pkt, inout headers_t hdr, in meta_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}

PNA_NIC(P(), C(), D()) main;

// CHECK: cond istd.recirculated {"type": "expression", "value": {"left": null, "op": "d2b", "right": {"type": "field", "value": ["pna_main_input_metadata", "recirculated"]}}}
// CHECK-NEXT: cond !istd.recirculated && meta.again {"type": "expression", "value": {"left": {"type": "expression", "value": {"left": null, "op": "not", "right": {"type": "expression", "value": {"left": null, "op": "d2b", "right": {"type": "field", "value": ["pna_main_input_metadata", "recirculated"]}}}}}, "op": "and", "right": {"type": "expression", "value": {"left": null, "op": "d2b", "right": {"type": "field", "value": ["scalars", "meta_t.again"]}}}}}
// CHECK: set [{"type": "field", "value": ["scalars", "meta_t.first"]}, {"type": "expression", "value": {"type": "expression", "value": {"left": null, "op": "b2d", "right": {"type": "expression", "value": {"left": null, "op": "d2b", "right": {"type": "field", "value": ["pna_main_parser_input_metadata", "recirculated"]}}}}}}]
// CHECK: key ["pna_main_input_metadata", "recirculated"]
