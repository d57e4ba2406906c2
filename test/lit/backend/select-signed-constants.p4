// REQUIRES: p4include, pna-backend
// Select labels are written as the bits the target compares: a negative
// label of a signed key, and a negative mask, in two's complement at the
// key's width, also inside a key of several fields.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s 2> %t/err.txt
// RUN: test ! -s %t/err.txt
// RUN: python3 -c "import json, sys; [print(s['name'], [(t.get('value'), t.get('mask')) for t in s['transitions']]) for s in json.load(open(sys.argv[1]))['parsers'][0]['parse_states']]" %t/out.json | FileCheck %s
// CHECK: start [('0xff', None), ('0x05', None), (None, None)]
// CHECK-NEXT: two [('0xfe01', None), ('0xfd00', '0xfe00'), (None, None)]
#include <core.p4>
#include <pna.p4>

header h_t { int<8> s; bit<8> b; }
struct headers_t { h_t h; h_t g; }
struct meta_t { bit<8> x; }

parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.h);
        transition select(hdr.h.s) { -1: two; 5: two; default: accept; }
    }
    state two {
        pkt.extract(hdr.g);
        transition select(hdr.g.s, hdr.g.b) {
            (-2, 1): accept;
            (-3 &&& -2, _): accept;
            default: accept;
        }
    }
}

control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    apply { send_to_port((PortId_t)0); }
}

control D(packet_out pkt, inout headers_t hdr, in meta_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); pkt.emit(hdr.g); }
}

PNA_NIC(P(), C(), D()) main;
