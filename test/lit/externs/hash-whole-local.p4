// REQUIRES: p4include, pna-backend
// A struct or tuple local given whole to a hash keeps an instance of its
// own: its fields are hashed from that instance, in order, a bool as its
// one-bit field, with no padding of the instance's layout.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s 2> %t/err.txt
// RUN: test ! -s %t/err.txt
// RUN: python3 -c "import json, sys; [print(p['op'], json.dumps(q['value'])) for b in ('actions', 'deparsers') for x in json.load(open(sys.argv[1]))[b] for p in x['primitives'] for q in p['parameters'] if q['type'] == 'field_list']" %t/out.json | FileCheck %s
// CHECK: _Hash_get_hash [{"type": "field", "value": ["k_0", "a"]}, {"type": "field", "value": ["k_0", "b"]}, {"type": "field", "value": ["k_0", "v"]}]
// CHECK-NEXT: _Hash_get_hash_mod [{"type": "field", "value": ["t_0", "f0"]}, {"type": "field", "value": ["t_0", "f1"]}]
// CHECK-NOT: field_list
#include <core.p4>
#include <pna.p4>

header eth_t { bit<48> dst; bit<48> src; bit<16> type; }
struct H { eth_t eth; }
struct key_t { bit<48> a; bit<16> b; bool v; }
struct M { bit<32> h; bit<16> m; }

parser P(packet_in pkt, out H hdr, inout M m, in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.eth); transition accept; }
}

control C(inout H hdr, inout M m, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    Hash<bit<32>>(PNA_HashAlgorithm_t.CRC32) whole;
    Hash<bit<16>>(PNA_HashAlgorithm_t.CRC16) bucket;
    apply {
        key_t k = { hdr.eth.src, hdr.eth.type, hdr.eth.dst == 0 };
        m.h = whole.get_hash(k);
        tuple<bit<48>, bit<16>> t = { hdr.eth.dst, hdr.eth.type };
        m.m = bucket.get_hash(16w0, t, 16w64);
        hdr.eth.type = m.m ^ m.h[15:0];
    }
}

control D(packet_out pkt, inout H hdr, in M m, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.eth); }
}

PNA_NIC(P(), C(), D()) main;
