// REQUIRES: p4include, pna-backend
// A boolean in the data of a hash (a metadata or header field, a validity
// test) is hashed as its one-bit field: the NIC's field list names fields
// only, so it holds the field, not the boolean read as a value.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s 2> %t/err.txt
// RUN: test ! -s %t/err.txt
// RUN: %veska-json-check %t/out.json
// RUN: python3 -c "import json,sys; d=json.load(open(sys.argv[1])); [print(p['op'], json.dumps(q['value'])) for a in d['actions'] for p in a['primitives'] for q in p['parameters'] if q['type'] == 'field_list']" %t/out.json | FileCheck %s
// CHECK: _Hash_get_hash [{"type": "field", "value": ["scalars", "tmp"]}, {"type": "field", "value": ["scalars", "tmp_0"]}]
// CHECK-NEXT: _Hash_get_hash [{"type": "field", "value": ["scalars", "tmp_1"]}, {"type": "field", "value": ["scalars", "tmp_2"]}]
// CHECK-NEXT: _Hash_get_hash [{"type": "field", "value": ["scalars", "tmp_3"]}]
// CHECK-NOT: _Hash
// The booleans' temporaries are one bit wide.
// RUN: python3 -c "import json,sys; d=json.load(open(sys.argv[1])); [print(f[0], f[1]) for t in d['header_types'] if t['name'] == 'scalars_t' for f in t['fields'] if f[0].startswith('tmp')]" %t/out.json | FileCheck --check-prefix=WIDTH %s
// WIDTH: tmp 16
// WIDTH-NEXT: tmp_0 1
// WIDTH-NEXT: tmp_1 7
// WIDTH-NEXT: tmp_2 1
// WIDTH-NEXT: tmp_3 1
#include <core.p4>
#include <pna.p4>

header w_t { bit<7> x; bool flag; bit<16> s; }
struct H { w_t w; }
struct M { bool b; }

parser P(packet_in pkt, out H hdr, inout M m, in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.w); transition accept; }
}

control C(inout H hdr, inout M m, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    Hash<bit<16>>(PNA_HashAlgorithm_t.CRC16) hs;
    action from_metadata() { hdr.w.s = hs.get_hash({hdr.w.s, m.b}); }
    action from_header() { hdr.w.s = hs.get_hash({hdr.w.x, hdr.w.flag}); }
    action from_validity() { hdr.w.s = hs.get_hash({hdr.w.isValid()}); }
    table t {
        key = { hdr.w.x : exact; }
        actions = { from_metadata; from_header; from_validity; }
    }
    apply {
        m.b = hdr.w.x == 1;
        t.apply();
    }
}

control D(packet_out pkt, inout H hdr, in M m, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.w); }
}

PNA_NIC(P(), C(), D()) main;
