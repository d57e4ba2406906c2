// REQUIRES: p4include, pna-backend
// A header or struct hashed whole stands for its fields, named as its type
// declares them: by their control-plane names. A field with a @name was
// listed by its name in the program, a field the type does not have.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s 2> %t/err.txt
// RUN: test ! -s %t/err.txt
// RUN: %veska-json-check %t/out.json
// RUN: python3 -c "import json,sys; d=json.load(open(sys.argv[1])); [print(json.dumps(q['value'])) for a in d['actions'] for p in a['primitives'] for q in p['parameters'] if q['type'] == 'field_list']" %t/out.json | FileCheck %s
// CHECK: [{"type": "field", "value": ["k_0", "h9"]}]
// CHECK-NEXT: [{"type": "field", "value": ["eth", "dst"]}, {"type": "field", "value": ["eth", "ether_type"]}]
#include <core.p4>
#include <pna.p4>

header eth_t { bit<48> dst; @name("ether_type") bit<16> type; }
struct H { eth_t eth; }
struct key_t { @name("h9") bit<48> a; }
struct M { bit<32> h; bit<32> g; }

parser P(packet_in pkt, out H hdr, inout M m, in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.eth); transition accept; }
}

control C(inout H hdr, inout M m, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    Hash<bit<32>>(PNA_HashAlgorithm_t.CRC32) whole;
    apply {
        key_t k = { hdr.eth.dst };
        m.h = whole.get_hash(k);
        m.g = whole.get_hash(hdr.eth);
        hdr.eth.type = m.h[15:0] ^ m.g[15:0];
    }
}

control D(packet_out pkt, inout H hdr, in M m, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.eth); }
}

PNA_NIC(P(), C(), D()) main;
