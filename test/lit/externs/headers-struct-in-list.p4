// REQUIRES: p4include, pna-backend
// A list that holds the whole structure of the headers stands for their
// fields, as the structure alone does: its copy into a temporary of the
// compiler's would be a structure of headers, which the target cannot hold.
// In the control and in the deparser, with other data beside it too.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/alone.json %s 2> %t/alone.txt
// RUN: test ! -s %t/alone.txt
// RUN: %veska-json-check %t/alone.json
// RUN: %qzm-pna -DLIST -o %t/list.json %s 2> %t/list.txt
// RUN: test ! -s %t/list.txt
// RUN: %veska-json-check %t/list.json
// RUN: python3 -c "import json, sys; strip = lambda o: {k: strip(v) for k, v in o.items() if k not in ('source_info', 'program')} if isinstance(o, dict) else [strip(v) for v in o] if isinstance(o, list) else o; a, b = (strip(json.load(open(f))) for f in sys.argv[1:]); print('same' if a == b else 'different')" %t/alone.json %t/list.json | FileCheck --check-prefix=SAME %s
// SAME: same
// RUN: %qzm-pna -DMORE -o %t/more.json %s 2> %t/more.txt
// RUN: test ! -s %t/more.txt
// RUN: %veska-json-check %t/more.json
// RUN: python3 -c "import json, sys; d = json.load(open(sys.argv[1])); [print(p['op'], json.dumps(q['value'])) for b in ('actions', 'deparsers') for x in d[b] for p in x['primitives'] for q in p['parameters'] if q['type'] == 'field_list']" %t/more.json | FileCheck --check-prefix=MORE %s
// MORE: _Hash_get_hash [{"type": "field", "value": ["h", "c"]}, {"type": "field", "value": ["h", "d"]}, {"type": "field", "value": ["g", "c"]}, {"type": "field", "value": ["g", "d"]}, {"type": "field", "value": ["scalars", "tmp{{[_0-9]*}}"]}]
// MORE-NEXT: _InternetChecksum_add [{"type": "field", "value": ["scalars", "meta_t.a"]}, {"type": "field", "value": ["h", "c"]}, {"type": "field", "value": ["h", "d"]}, {"type": "field", "value": ["g", "c"]}, {"type": "field", "value": ["g", "d"]}]
#include <core.p4>
#include <pna.p4>

#if defined(LIST)
#define DATA {hdr}
#elif defined(MORE)
#define DATA {hdr, meta.a}
#else
#define DATA hdr
#endif

header h_t { bit<16> c; bit<16> d; }
struct headers_t { h_t h; h_t g; }
struct meta_t { bit<16> a; bit<16> r; }

parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); pkt.extract(hdr.g); transition accept; }
}

control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    Hash<bit<16>>(PNA_HashAlgorithm_t.CRC16) h;
    apply { meta.r = h.get_hash(DATA); hdr.h.c = meta.r; }
}

control D(packet_out pkt, inout headers_t hdr, in meta_t meta,
          in pna_main_output_metadata_t ostd) {
    InternetChecksum() ck;
    apply {
#if defined(MORE)
        ck.add({meta.a, hdr});
#else
        ck.add(DATA);
#endif
        hdr.g.c = ck.get();
        pkt.emit(hdr.h);
        pkt.emit(hdr.g);
    }
}

PNA_NIC(P(), C(), D()) main;
