// REQUIRES: p4include, pna-backend
// A lookahead of a boolean reads one bit of the packet, which is already the
// value a boolean field holds: it is set as a whole lookahead source, which
// the NIC takes, not inside an expression, which it refuses.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s 2> %t/err.txt
// RUN: test ! -s %t/err.txt
// RUN: %veska-json-check %t/out.json
// RUN: python3 -c "import json,sys; d=json.load(open(sys.argv[1])); [print(json.dumps(o['parameters'])) for s in d['parsers'][0]['parse_states'] for o in s['parser_ops'] if o['op'] == 'set']" %t/out.json | FileCheck %s
// CHECK: [{"type": "field", "value": ["scalars", "t_0"]}, {"type": "lookahead", "value": [0, 1]}]
#include <core.p4>
#include <pna.p4>

header h_t { bit<8> a; bit<8> b; }
struct H { h_t h; }
struct M { bit<8> m; }

parser P(packet_in pkt, out H hdr, inout M meta, in pna_main_parser_input_metadata_t istd) {
    state start {
        bool t = pkt.lookahead<bool>();
        transition select(t) {
            true: parse_h;
            default: accept;
        }
    }
    state parse_h { pkt.extract(hdr.h); transition accept; }
}

control C(inout H hdr, inout M meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    apply { hdr.h.b = hdr.h.a; }
}

control D(packet_out pkt, inout H hdr, in M meta, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}

PNA_NIC(P(), C(), D()) main;
