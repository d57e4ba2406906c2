// REQUIRES: p4include, pna-backend
// A header that no parser extracts and nothing makes valid, read in a table
// key and a hash: the NIC refuses a packet header read that way, so it is
// written as metadata, with its validity tests false, its removal and its
// place in the deparser dropped. A key on its validity moves to a packet
// header of the same type that nothing makes valid, so it still reads false;
// one copied into another is written as metadata too, its copy a removal of
// the destination (never-valid-header-copied.p4).
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/never.json %s 2> %t/err.txt
// RUN: test ! -s %t/err.txt
// RUN: %veska-json-check %t/never.json
// RUN: python3 -c "import json, sys; j = json.load(open(sys.argv[1])); print('headers', [(h['name'], h['metadata']) for h in j['headers'][:2]]); print('order', j['deparsers'][0]['order']); print('conditions', [json.dumps(c['expression']) for c in j['pipelines'][0]['conditionals']]); print('ops', [p['op'] for a in j['actions'] for p in a['primitives']]); print('parser', json.dumps(j['parsers'][0]['parse_states'][0]['parser_ops'][1]['parameters'][1]))" %t/never.json | FileCheck --check-prefix=NEVER %s
// NEVER: headers [('h', False), ('g', True)]
// NEVER-NEXT: order ['h']
// NEVER-NEXT: conditions ['{"type": "expression", "value": {"type": "bool", "value": false}}']
// NEVER-NOT: remove_header
// NEVER: parser {{.*}}"cond": {"type": "expression", "value": {"type": "bool", "value": false}}
// RUN: %examples/../test/fuzz/veska_sim.py %t/never.json 0500 | FileCheck --check-prefix=HIT %s
// HIT: packet 09ff
// RUN: %examples/../test/fuzz/veska_sim.py %t/never.json 0100 | FileCheck --check-prefix=MISS %s
// MISS: packet 01ff
// RUN: %qzm-pna -DCOPIED -o %t/copied.json %s
// RUN: %veska-json-check %t/copied.json
// RUN: %qzm-pna -DVALIDITY_KEY -o %t/validity.json %s 2> %t/err.txt
// RUN: test ! -s %t/err.txt
// RUN: %veska-json-check %t/validity.json
// RUN: python3 -c "import json, sys; [print('kept', [(h['name'], h['metadata']) for h in json.load(open(f))['headers'] if h['name'][0] in 'hg']) for f in sys.argv[1:]]" %t/copied.json %t/validity.json | FileCheck --check-prefix=KEPT %s
// KEPT: kept [('h', False), ('g', True)]
// KEPT-NEXT: kept [('h', False), ('g', True), ('g$never_valid', False)]
// RUN: python3 -c "import json, sys; print('keys', ['.'.join(k['target']) for t in json.load(open(sys.argv[1]))['pipelines'][0]['tables'] for k in t['key']])" %t/validity.json | FileCheck --check-prefix=KEY %s
// KEY: keys ['g$never_valid.$valid$', 'g.a', 'h.a']
// RUN: %examples/../test/fuzz/veska_sim.py %t/validity.json 0500 | FileCheck --check-prefix=HIT %s
// RUN: %examples/../test/fuzz/veska_sim.py %t/validity.json 0100 | FileCheck --check-prefix=MISS %s
#include <core.p4>
#include <pna.p4>

header h_t { bit<8> a; bit<8> b; }
struct headers_t { h_t h; h_t g; }
struct meta_t { bit<16> y; }

parser P(packet_in pkt, out headers_t hdr, inout meta_t m, in pna_main_parser_input_metadata_t i) {
    state start {
        pkt.extract(hdr.h);
        transition select(hdr.g.isValid(), hdr.h.a) {
            (true, _): accept;
            (false, 1): two;
            default: accept;
        }
    }
    state two { hdr.h.b = 7; transition accept; }
}

control C(inout headers_t hdr, inout meta_t m, in pna_main_input_metadata_t i,
          inout pna_main_output_metadata_t o) {
    Hash<bit<16>>(PNA_HashAlgorithm_t.CRC32) hh;
    action a(bit<8> v) { hdr.h.a = v; }
    table t {
#ifdef VALIDITY_KEY
        key = { hdr.g.isValid() : exact; hdr.g.a : exact; hdr.h.a : exact; }
        actions = { a; NoAction; }
        const entries = { (false, 0, 5) : a(9); }
#else
        key = { hdr.g.a : exact; hdr.h.a : exact; }
        actions = { a; NoAction; }
        const entries = { (0, 5) : a(9); }
#endif
    }
    apply {
        m.y = hh.get_hash({hdr.g.a, hdr.g.b});
        hdr.h.b = m.y[7:0];
        t.apply();
        if (hdr.g.isValid()) { hdr.h.a = 1; }
        hdr.g.setInvalid();
#ifdef COPIED
        hdr.h = hdr.g;
#endif
    }
}

control D(packet_out pkt, inout headers_t hdr, in meta_t m, in pna_main_output_metadata_t o) {
    apply { pkt.emit(hdr); }
}

PNA_NIC(P(), C(), D()) main;
