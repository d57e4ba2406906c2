// REQUIRES: p4include, pna-backend
// The data of a hash or of a checksum written alone is taken as the list of
// one that holds it: a value that is no field by the time it is listed (a
// constant, one copy propagation put there, an action parameter, an enum
// member, a field of the last element of a stack) gets a field of its own
// in the parser and the control, and in the deparser a field assigned just
// before keeps its name. Both forms give the same pipeline description.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/lone.json %s 2> %t/lone.txt
// RUN: test ! -s %t/lone.txt
// RUN: %veska-json-check %t/lone.json
// RUN: %qzm-pna -DLIST -o %t/list.json %s 2> %t/list.txt
// RUN: test ! -s %t/list.txt
// RUN: %veska-json-check %t/list.json
// RUN: python3 -c "import json, sys; strip = lambda o: {k: strip(v) for k, v in o.items() if k not in ('source_info', 'program')} if isinstance(o, dict) else [strip(v) for v in o] if isinstance(o, list) else o; a, b = (strip(json.load(open(f))) for f in sys.argv[1:]); print('same' if a == b else 'different')" %t/lone.json %t/list.json | FileCheck --check-prefix=SAME %s
// SAME: same
// RUN: python3 -c "import json, sys; d = json.load(open(sys.argv[1])); show = lambda p: print(p['op'], json.dumps(p['parameters'][1:] if p['op'].startswith('_') else p['parameters'])); [show(p) for a in d['actions'] for p in a['primitives']]; [show(o['parameters'][0] if o['op'] == 'primitive' else o) for s in d['parsers'][0]['parse_states'] for o in s['parser_ops']]; [show(p) for p in d['deparsers'][0]['primitives']]" %t/lone.json | FileCheck %s
// CHECK: assign [{"type": "field", "value": ["scalars", "[[P:tmp[_0-9]*]]"]}, {"type": "runtime_data", "value": 0}]
// CHECK-NEXT: _Hash_get_hash [{"type": "field", "value": ["scalars", "meta_t.k"]}, {"type": "field_list", "value": [{"type": "field", "value": ["scalars", "[[P]]"]}]}]
// CHECK-NEXT: assign [{"type": "field", "value": ["scalars", "meta_t.a"]}, {"type": "hexstr", "value": "0x0005"}]
// CHECK-NEXT: assign [{"type": "field", "value": ["scalars", "[[A:tmp[_0-9]*]]"]}, {"type": "hexstr", "value": "0x0005"}]
// CHECK-NEXT: _Hash_get_hash [{"type": "field", "value": ["scalars", "meta_t.r"]}, {"type": "field_list", "value": [{"type": "field", "value": ["scalars", "[[A]]"]}]}]
// CHECK-NEXT: assign [{"type": "field", "value": ["scalars", "[[E:tmp[_0-9]*]]"]}, {"type": "hexstr", "value": "0x07"}]
// CHECK-NEXT: _Hash_get_hash [{"type": "field", "value": ["scalars", "{{tmp[_0-9]*}}"]}, {"type": "field_list", "value": [{"type": "field", "value": ["scalars", "[[E]]"]}]}]
// CHECK-NEXT: assign [{"type": "field", "value": ["scalars", "[[N:tmp[_0-9]*]]"]}, {"type": "hexstr", "value": "0x0009"}]
// CHECK-NEXT: _Hash_get_hash [{"type": "field", "value": ["scalars", "{{tmp[_0-9]*}}"]}, {"type": "field_list", "value": [{"type": "field", "value": ["scalars", "[[N]]"]}]}]
// CHECK-NEXT: assign [{"type": "field", "value": ["scalars", "[[B:tmp[_0-9]*]]"]}, {"type": "expression", "value": {"type": "expression", "value": {"op": "b2d", "left": null, "right": {"type": "bool", "value": true}}}}]
// CHECK-NEXT: _Hash_get_hash [{"type": "field", "value": ["scalars", "{{tmp[_0-9]*}}"]}, {"type": "field_list", "value": [{"type": "field", "value": ["scalars", "[[B]]"]}]}]
// CHECK: set [{"type": "field", "value": ["scalars", "[[L:tmp[_0-9]*]]"]}, {"type": "expression", "value": {"type": "stack_field", "value": ["s", "v"]}}]
// CHECK-NEXT: _InternetChecksum_add [{"type": "field_list", "value": [{"type": "field", "value": ["scalars", "[[L]]"]}]}]
// CHECK-NEXT: _InternetChecksum_get [{"type": "field", "value": ["scalars", "meta_t.w"]}]
// CHECK-NEXT: assign [{"type": "field", "value": ["h", "c"]}, {"type": "hexstr", "value": "0x0000"}]
// CHECK-NEXT: _InternetChecksum_clear []
// CHECK-NEXT: _InternetChecksum_add [{"type": "field_list", "value": [{"type": "field", "value": ["h", "c"]}]}]
// CHECK-NEXT: _InternetChecksum_get [{"type": "field", "value": ["h", "c"]}]
#include <core.p4>
#include <pna.p4>

#ifdef LIST
#define ONE(x) {x}
#else
#define ONE(x) x
#endif

enum bit<8> E_t { A = 1, B = 7 }
header h_t { bit<16> c; bit<16> d; }
header s_t { bit<16> v; }
struct headers_t { h_t h; s_t[2] s; }
struct meta_t { bit<16> a; bit<16> r; bit<16> k; bit<16> e; bit<16> t; bit<16> w; }

parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    InternetChecksum() pk;
    state start {
        pkt.extract(hdr.h);
        pkt.extract(hdr.s.next);
        pk.add(ONE(hdr.s.last.v));
        meta.w = pk.get();
        transition accept;
    }
}

control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    Hash<bit<16>>(PNA_HashAlgorithm_t.CRC16) h;
    action a(bit<16> p) { meta.k = h.get_hash(ONE(p)); }
    table t { key = { hdr.h.d : exact; } actions = { a; } }
    apply {
        meta.a = 5;
        meta.r = h.get_hash(ONE(meta.a));
        t.apply();
        meta.e = h.get_hash(ONE(E_t.B)) ^ h.get_hash(ONE(16w9)) ^ h.get_hash(ONE(true));
        hdr.h.d = meta.r ^ meta.k ^ meta.e ^ meta.w;
    }
}

control D(packet_out pkt, inout headers_t hdr, in meta_t meta,
          in pna_main_output_metadata_t ostd) {
    InternetChecksum() ck;
    apply {
        hdr.h.c = 0;
        ck.add(ONE(hdr.h.c));
        hdr.h.c = ck.get();
        pkt.emit(hdr.h);
    }
}

PNA_NIC(P(), C(), D()) main;
