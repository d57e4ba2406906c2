// REQUIRES: p4include, pna-backend
// An extract, a verify or a lookahead that fails ends the parser, and the
// control sees what was written before it: a write that a later statement
// of the parser overwrites stays when a statement that may fail lies
// between the two (meta.m, meta.n, hdr.la), and goes when none does
// (meta.k = 1). The three states become one. (The first three once went, and a short packet reached the
// control with 0 in their place.)
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s 2> %t/err.txt
// RUN: test ! -s %t/err.txt
// RUN: python3 -c "import json, sys; p = json.load(open(sys.argv[1]))['parsers'][0]; f = lambda o: 'set ' + '.'.join(map(str, o['parameters'][0]['value'])) if o['op'] == 'set' else (o['parameters'][0]['op'] if o['op'] == 'primitive' else o['op']); [print('state', s['name'], ', '.join(map(f, s['parser_ops']))) for s in p['parse_states']]" %t/out.json | FileCheck %s
// CHECK:      state start set scalars.meta_t.m, extract, set scalars.meta_t.m,
// CHECK-SAME: set scalars.meta_t.k, set scalars.meta_t.n, set scalars.{{tmp[_0-9]*}}, verify,
// CHECK-SAME: set scalars.meta_t.n, set scalars.{{tmp[_0-9]*}}, add_header, set la.a, set la.b,
// CHECK-SAME: extract, extract{{$}}
#include <core.p4>
#include <pna.p4>
header h_t { bit<8> a; bit<8> b; }
struct headers_t { h_t h; h_t g; h_t la; }
struct meta_t { bit<8> m; bit<8> n; bit<8> k; }
parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start {
        meta.m = 0xdc;
        pkt.extract(hdr.h);
        meta.m = hdr.h.a;
        meta.k = 1;
        meta.k = hdr.h.b;
        transition second;
    }
    state second {
        meta.n = 0xdd;
        verify(hdr.h.a != 5, error.NoMatch);
        meta.n = hdr.h.a;
        transition third;
    }
    state third {
        hdr.la = pkt.lookahead<h_t>();
        pkt.extract(hdr.g);
        pkt.extract(hdr.la);
        transition accept;
    }
}
control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    apply { hdr.h.a = meta.m; hdr.h.b = meta.n ^ meta.k; }
}
control D(packet_out pkt, inout headers_t hdr, in meta_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); pkt.emit(hdr.la); pkt.emit(hdr.g); }
}
PNA_NIC(P(), C(), D()) main;
