// REQUIRES: p4include, pna-backend
// The usual IPv4 recomputation in a deparser: the checksum field is set to 0
// and then summed with the rest of the header, and a local set just before
// is summed too. Copy propagation must not put the assigned values into the
// checksum's list, which takes fields only: the fields are summed by name,
// after the assignments that the NIC runs first.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s 2> %t/err.txt
// RUN: test ! -s %t/err.txt
// RUN: %veska-json-check %t/out.json
// RUN: python3 -c "import json, sys; d = json.load(open(sys.argv[1])); [print(p['op'], json.dumps(p['parameters'][1:])) for a in d['actions'] for p in a['primitives'] if 'Hash' in p['op']]; [print(p['op'], json.dumps(p['parameters'])) for p in d['deparsers'][0]['primitives']]" %t/out.json | FileCheck %s
// The hash in the control still takes the propagated constant, through a
// field of its own.
// CHECK: _Hash_get_hash [{"type": "field", "value": ["scalars", "M.y"]}, {"type": "field_list", "value": [{"type": "field", "value": ["scalars", "tmp"]}, {"type": "field", "value": ["scalars", "tmp_0"]}]}]
// CHECK-NEXT: assign [{"type": "field", "value": ["h", "c"]}, {"type": "hexstr", "value": "0x0000"}]
// CHECK-NEXT: assign [{"type": "field", "value": ["scalars", "z_0"]}, {"type": "hexstr", "value": "0x1234"}]
// CHECK-NEXT: _InternetChecksum_clear
// CHECK-NEXT: _InternetChecksum_add [{"type": "extern", "value": "D.ck"}, {"type": "field_list", "value": [{"type": "field", "value": ["h", "a"]}, {"type": "field", "value": ["h", "c"]}, {"type": "field", "value": ["scalars", "z_0"]}]}]
// CHECK-NEXT: _InternetChecksum_get [{"type": "extern", "value": "D.ck"}, {"type": "field", "value": ["h", "c"]}]
// The same in an action of the deparser.
// RUN: %qzm-pna -DACTION -o %t/action.json %s 2> %t/action-err.txt
// RUN: test ! -s %t/action-err.txt
// RUN: python3 -c "import json, sys; d = json.load(open(sys.argv[1])); [print(p['op'], json.dumps(p['parameters'])) for p in d['deparsers'][0]['primitives']]" %t/action.json | FileCheck --check-prefix=ACTION %s
// ACTION: assign [{"type": "field", "value": ["h", "c"]}, {"type": "hexstr", "value": "0x0000"}]
// ACTION: _InternetChecksum_add [{"type": "extern", "value": "D.ck"}, {"type": "field_list", "value": [{"type": "field", "value": ["h", "a"]}, {"type": "field", "value": ["h", "c"]}, {"type": "field", "value": ["scalars", "z_0"]}]}]
#include <core.p4>
#include <pna.p4>

header h_t { bit<16> a; bit<16> b; bit<16> c; }
struct H { h_t h; }
struct M { bit<16> x; bit<16> y; }

parser P(packet_in pkt, out H hdr, inout M m, in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}

control C(inout H hdr, inout M m, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    Hash<bit<16>>(PNA_HashAlgorithm_t.CRC16) hs;
    apply {
        m.x = 7;
        m.y = hs.get_hash({hdr.h.a, m.x});
        hdr.h.b = m.y;
    }
}

control D(packet_out pkt, inout H hdr, in M m, in pna_main_output_metadata_t ostd) {
    InternetChecksum() ck;
#ifdef ACTION
    bit<16> z = 16w0x1234;
    action update() {
        hdr.h.c = 0;
        ck.clear();
        ck.add({hdr.h.a, hdr.h.c, z});
        hdr.h.c = ck.get();
    }
    apply {
        update();
        pkt.emit(hdr.h);
    }
#else
    apply {
        hdr.h.c = 0;
        bit<16> z = 16w0x1234;
        ck.clear();
        ck.add({hdr.h.a, hdr.h.c, z});
        hdr.h.c = ck.get();
        pkt.emit(hdr.h);
    }
#endif
}

PNA_NIC(P(), C(), D()) main;
