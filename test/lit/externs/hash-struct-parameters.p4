// REQUIRES: p4include, pna-backend
// A struct parameter of the block (the user's metadata, the input metadata)
// has no instance of its own: given whole to a hash or a checksum, alone or
// in a list, its fields are listed one by one where they live, in order.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s 2> %t/err.txt
// RUN: test ! -s %t/err.txt
// RUN: %veska-json-check %t/out.json
// RUN: python3 -c "import json, sys; [print(p['op'], json.dumps(q['value'])) for b in ('actions', 'deparsers') for x in json.load(open(sys.argv[1]))[b] for p in x['primitives'] for q in p['parameters'] if q['type'] == 'field_list' or p['op'] == 'assign' and q is p['parameters'][0]]" %t/out.json | FileCheck %s
// CHECK: _Hash_get_hash [{"type": "field", "value": ["[[S:scalars[_0-9]*]]", "M.h"]}, {"type": "field", "value": ["[[S]]", "M.m"]}, {"type": "field", "value": ["[[S]]", "M.seen"]}]
// CHECK-NEXT: _Hash_get_hash [{"type": "field", "value": ["pna_main_input_metadata", "recirculated"]}, {"type": "field", "value": ["pna_main_input_metadata", "timestamp"]}, {"type": "field", "value": ["pna_main_input_metadata", "parser_error"]}, {"type": "field", "value": ["pna_main_input_metadata", "class_of_service"]}, {"type": "field", "value": ["pna_main_input_metadata", "input_port"]}]
// In a list, the struct is first copied into a local instance, field by
// field.
// CHECK-NEXT: assign ["tmp", "h"]
// CHECK-NEXT: assign ["tmp", "m"]
// CHECK-NEXT: assign ["tmp", "seen"]
// CHECK: _Hash_get_hash [{"type": "field", "value": ["tmp", "h"]}, {"type": "field", "value": ["tmp", "m"]}, {"type": "field", "value": ["tmp", "seen"]}, {"type": "field", "value": ["[[S]]", "tmp_0"]}]
// CHECK: _InternetChecksum_add [{"type": "field", "value": ["[[S]]", "M.h"]}, {"type": "field", "value": ["[[S]]", "M.m"]}, {"type": "field", "value": ["[[S]]", "M.seen"]}]
// The width of such a struct counts for the checksum.
// RUN: %not %qzm-pna -DODD -o %t/odd.json %s 2>&1 | FileCheck --check-prefix=ODD %s
// ODD: error: ck.add({ m, m.seen }): the data of an InternetChecksum must be a multiple of 16 bits on this target, not 49 bits
#include <core.p4>
#include <pna.p4>

header eth_t { bit<48> dst; bit<48> src; bit<16> type; }
struct H { eth_t eth; }
struct M { bit<32> h; bit<15> m; bool seen; }

parser P(packet_in pkt, out H hdr, inout M m, in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.eth); m.seen = hdr.eth.type == 0; transition accept; }
}

control C(inout H hdr, inout M m, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    Hash<bit<16>>(PNA_HashAlgorithm_t.CRC16) h;
    Hash<bit<48>>(PNA_HashAlgorithm_t.CRC32) h2;
    Hash<bit<48>>(PNA_HashAlgorithm_t.CRC32) h3;
    apply {
        hdr.eth.type = h.get_hash(m);
        hdr.eth.src = h2.get_hash(istd);
        hdr.eth.dst = h3.get_hash({ m, hdr.eth.src });
    }
}

control D(packet_out pkt, inout H hdr, in M m, in pna_main_output_metadata_t ostd) {
    InternetChecksum() ck;
    apply {
        ck.clear();
#ifdef ODD
        ck.add({ m, m.seen });
#else
        ck.add(m);
#endif
        hdr.eth.type = ck.get();
        pkt.emit(hdr.eth);
    }
}

PNA_NIC(P(), C(), D()) main;
