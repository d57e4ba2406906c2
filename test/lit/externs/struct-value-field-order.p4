// REQUIRES: p4include, pna-backend
// A struct value is laid out by its type, whatever order its fields are
// named in: hashed, summed or sent in a digest, `(pair_t){q = .., p = ..}`
// gives p then q, in the parser, a control, the deparser, a nested value
// and a value passed to a sub-control alike.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s 2> %t/err.txt
// RUN: test ! -s %t/err.txt
// RUN: %veska-json-check %t/out.json
// RUN: python3 -c "import json, sys; j = json.load(open(sys.argv[1])); show = lambda q: '.'.join(e['value'][-1] for e in q['value']) if q['type'] == 'field_list' else '.'.join(q['value']) if q['type'] == 'field' else ''; ops = [o['parameters'][0] if o['op'] == 'primitive' else o for p in j['parsers'] for s in p['parse_states'] for o in s['parser_ops']] + [p for b in ('actions', 'deparsers') for x in j[b] for p in x['primitives']]; [print(o['op'], *[show(q) for q in o['parameters']]) for o in ops]; [print('learn', '.'.join(e['value'][-1] for e in l['elements'])) for l in j['learn_lists']]" %t/out.json | FileCheck %s
// CHECK: set scalars.[[Q:tmp[_0-9]*]] h.d
// CHECK-NEXT: set scalars.[[P:tmp[_0-9]*]] h.b
// CHECK-NEXT: _InternetChecksum_add  [[P]].[[Q]]
// CHECK: assign scalars.[[Q:tmp[_0-9]*]] h.a
// CHECK-NEXT: assign scalars.[[P:tmp[_0-9]*]] h.c
// CHECK-NEXT: assign scalars.[[X:tmp[_0-9]*]] h.b
// CHECK-NEXT: _Hash_get_hash  h.h1 [[X]].[[P]].[[Q]]
// CHECK: assign scalars.[[Q:tmp[_0-9]*]] h.a
// CHECK-NEXT: assign scalars.[[P:tmp[_0-9]*]] h.c
// CHECK-NEXT: _Hash_get_hash  scalars.M.x [[P]].[[Q]]
// CHECK: assign scalars.[[LQ:tmp[_0-9]*]] h.d
// CHECK-NEXT: assign scalars.[[LP:tmp[_0-9]*]] h.b
// CHECK: _InternetChecksum_add  b.d
// CHECK: learn [[LP]].[[LQ]]
#include <core.p4>
#include <pna.p4>

header h_t { bit<4> c; bit<12> a; bit<8> b; bit<8> d; bit<16> h1; bit<16> ck; }
struct H { h_t h; }
struct M { bit<16> x; }
struct in_t { bit<4> p; bit<12> q; }
struct pair_t { bit<8> p; bit<8> q; }
struct two_t { bit<8> x; in_t i; }

parser P(packet_in pkt, out H hdr, inout M m, in pna_main_parser_input_metadata_t istd) {
    InternetChecksum() pc;
    state start {
        pkt.extract(hdr.h);
        pc.add((pair_t){q = hdr.h.d, p = hdr.h.b});
        m.x = pc.get();
        transition accept;
    }
}

control Sub(in in_t v, out bit<16> o) {
    Hash<bit<16>>(PNA_HashAlgorithm_t.CRC16) sh;
    apply { o = sh.get_hash(v); }
}

control C(inout H hdr, inout M m, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    Hash<bit<16>>(PNA_HashAlgorithm_t.CRC16) hh;
    Digest<pair_t>() dg;
    Sub() s;
    apply {
        hdr.h.h1 = hh.get_hash((two_t){i = {q = hdr.h.a, p = hdr.h.c}, x = hdr.h.b});
        s.apply({q = hdr.h.a, p = hdr.h.c}, m.x);
        dg.pack({q = hdr.h.d, p = hdr.h.b});
    }
}

control D(packet_out pkt, inout H hdr, in M m, in pna_main_output_metadata_t ostd) {
    InternetChecksum() ck;
    apply {
        ck.clear();
        ck.add((pair_t){q = hdr.h.d, p = hdr.h.b});
        hdr.h.ck = ck.get();
        pkt.emit(hdr.h);
    }
}

PNA_NIC(P(), C(), D()) main;
