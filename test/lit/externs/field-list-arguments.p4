// REQUIRES: p4include, pna-backend
// The data of a checksum or hash call becomes a flat list of fields, as the
// target reads nothing else there: a lone field is a list of one, a header
// (an element of a stack too) stands for its fields in order, and a structure
// nested in a list is flattened; a list of fields is kept as it is.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s 2> %t/err.txt
// RUN: test ! -s %t/err.txt
// RUN: python3 -c "import json, sys; [print(p['op'], json.dumps(q['value'])) for b in ('actions', 'deparsers') for x in json.load(open(sys.argv[1]))[b] for p in x['primitives'] for q in p['parameters'] if q['type'] == 'field_list']" %t/out.json | FileCheck %s
// CHECK: _Hash_get_hash [{"type": "field", "value": ["h", "a"]}]
// CHECK-NEXT: _Hash_get_hash_mod [{"type": "field", "value": ["g", "a"]}, {"type": "field", "value": ["g", "b"]}]
// CHECK-NEXT: _InternetChecksum_add [{"type": "field", "value": ["scalars", "{{M[^"]*x[0-9]*}}"]}]
// CHECK-NEXT: _InternetChecksum_add [{"type": "field", "value": ["h", "a"]}, {"type": "field", "value": ["h", "b"]}]
// CHECK-NEXT: _InternetChecksum_subtract [{"type": "field", "value": ["scalars", "{{M[^"]*s_p[0-9]*}}"]}, {"type": "field", "value": ["scalars", "{{M[^"]*s_q[0-9]*}}"]}, {"type": "field", "value": ["h", "a"]}]
// CHECK-NEXT: _InternetChecksum_add [{"type": "field", "value": ["tags[1]", "a"]}, {"type": "field", "value": ["tags[1]", "b"]}, {"type": "field", "value": ["scalars", "{{M[^"]*x[0-9]*}}"]}]
// CHECK-NEXT: _InternetChecksum_subtract [{"type": "field", "value": ["g", "b"]}, {"type": "field", "value": ["h", "b"]}]
// CHECK-NOT: field_list
#include <core.p4>
#include <pna.p4>

header h_t { bit<16> a; bit<16> b; }
struct H { h_t h; h_t g; h_t[2] tags; }
struct S { bit<16> p; bit<16> q; }
struct M { bit<16> x; S s; bit<32> hv; bit<16> hm; }

parser P(packet_in pkt, out H hdr, inout M m, in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.h);
        pkt.extract(hdr.g);
        pkt.extract(hdr.tags.next);
        pkt.extract(hdr.tags.next);
        m.x = hdr.h.a;
        m.s.p = hdr.h.b;
        m.s.q = hdr.g.a;
        transition accept;
    }
}

control C(inout H hdr, inout M m, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    Hash<bit<32>>(PNA_HashAlgorithm_t.CRC32) whole;
    Hash<bit<16>>(PNA_HashAlgorithm_t.CRC16) bucket;
    action spread() {
        m.hv = whole.get_hash(hdr.h.a);
        m.hm = bucket.get_hash(16w0, hdr.g, 16w64);
    }
    apply {
        spread();
        hdr.h.a = m.hm ^ m.hv[15:0];
    }
}

control D(packet_out pkt, inout H hdr, in M m, in pna_main_output_metadata_t ostd) {
    InternetChecksum() ck;
    apply {
        ck.clear();
        ck.add(m.x);
        ck.add(hdr.h);
        ck.subtract({ m.s, hdr.h.a });
        ck.add({ hdr.tags[1], m.x });
        ck.subtract({ hdr.g.b, hdr.h.b });
        hdr.g.a = ck.get();
        pkt.emit(hdr.h);
        pkt.emit(hdr.g);
        pkt.emit(hdr.tags);
    }
}

PNA_NIC(P(), C(), D()) main;
