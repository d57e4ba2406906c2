// REQUIRES: p4include, pna-backend
// A select on a key that is constant, as written or once a local's value is
// propagated, may still match a value set's members, which the control
// plane gives: constant folding keeps the case, whether the value set is
// of a struct (a tuple key: an internal error) or of bool ("must evaluate
// to a constant").
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s 2>&1 | FileCheck --allow-empty --check-prefix=QUIET %s
// QUIET-NOT: {{.}}
// RUN: %veska-json-check %t/out.json
// RUN: python3 -c "import json, sys; d = json.load(open(sys.argv[1])); [print(s['name'], *[t['type'] + ':' + str(t['value']) for t in s['transitions']]) for p in d['parsers'] for s in p['parse_states']]" %t/out.json | FileCheck %s
// CHECK:      start parse_vset:P.pairs default:None
// CHECK-NEXT: second parse_vset:P.flags default:None
// CHECK-NEXT: third parse_vset:P.pairs default:None
#include <core.p4>
#include <pna.p4>
header h_t { bit<8> a; }
struct vs_t { bit<8> x; bit<8> y; }
struct headers_t { h_t h; h_t g; }
struct meta_t { }
parser P(packet_in pkt, out headers_t hdr, inout meta_t meta, in pna_main_parser_input_metadata_t istd) {
    value_set<vs_t>(4) pairs;
    value_set<bool>(2) flags;
    state start {
        transition select(8w1, 8w2) { pairs: second; default: accept; }
    }
    state second {
        transition select(true) { flags: third; default: accept; }
    }
    state third {
        bit<8> one = 1;
        pkt.extract(hdr.h);
        transition select(one, hdr.h.a) { pairs: accept; default: fourth; }
    }
    state fourth {
        pkt.extract(hdr.g);
        transition accept;
    }
}
control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd, inout pna_main_output_metadata_t ostd) { apply { } }
control D(packet_out pkt, inout headers_t hdr, in meta_t meta, in pna_main_output_metadata_t ostd) { apply { pkt.emit(hdr); } }
PNA_NIC(P(), C(), D()) main;
