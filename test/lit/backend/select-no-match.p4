// REQUIRES: p4include, pna-backend
// A select that no case matches ends parsing with error.NoMatch. The NIC
// ends it without an error, so such a select gets a default transition to a
// state of its own that raises NoMatch (code 2). A select whose cases name
// every value of its key, and one with a default, get none.
// (A packet that matched no case once reached the control with NoError.)
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s 2> %t/err.txt
// RUN: test ! -s %t/err.txt
// RUN: python3 -c "import json, sys; p = json.load(open(sys.argv[1]))['parsers'][0]; [print('state', s['name'], [t['next_state'] for t in s['transitions']], [o['op'] for o in s['parser_ops']], [(o['parameters'][0].get('value'), o['parameters'][1].get('value')) for o in s['parser_ops'] if o['op'] == 'verify']) for s in p['parse_states']]" %t/out.json | FileCheck %s
// CHECK:      state start ['bit_', 'noMatch_0'] ['extract'] []
// CHECK-NEXT: state bit_ [None, 'last'] ['extract'] []
// CHECK-NEXT: state last ['noMatch', None] ['extract'] []
// CHECK-NEXT: state noMatch [None] [] []
// CHECK-NEXT: state noMatch_0 [None] ['verify'] [(False, '0x2')]
// CHECK-NOT: state
#include <core.p4>
#include <pna.p4>
header h_t { bit<8> a; bit<1> b; bit<7> c; }
struct headers_t { h_t h; h_t g; h_t k; }
struct meta_t { bit<8> x; }
parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.h);
        transition select(hdr.h.a) { 1: bit_; }
    }
    state bit_ {
        pkt.extract(hdr.g);
        transition select(hdr.g.b) { 0: accept; 1: last; }
    }
    // A state of the program may have the name the new state would take.
    state last {
        pkt.extract(hdr.k);
        transition select(hdr.k.a) { 7: noMatch; default: accept; }
    }
    state noMatch { transition accept; }
}
control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    apply {
        if (istd.parser_error == error.NoMatch) { hdr.h.c = 2; }
    }
}
control D(packet_out pkt, inout headers_t hdr, in meta_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); pkt.emit(hdr.g); pkt.emit(hdr.k); }
}
PNA_NIC(P(), C(), D()) main;
