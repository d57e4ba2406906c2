// REQUIRES: p4include, pna-backend
// A value set of bool, or of a struct or tuple with a bool field, labels a
// select on bool keys: the keys are cast to bit<1> for the target, and so is
// the value set's element type (a struct by a copy of its own). The program
// was refused, the value set's type no longer matching the cast key.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s 2>&1 | FileCheck --allow-empty --check-prefix=QUIET %s
// QUIET-NOT: {{.}}
// RUN: %veska-json-check %t/out.json
// RUN: python3 -c "import json, sys; d = json.load(open(sys.argv[1])); [print(v['name'], v['compressed_bitwidth']) for v in d['parse_vsets']]; [print(s['name'], *[t['type'] + ':' + str(t['value']) for t in s['transitions']]) for p in d['parsers'] for s in p['parse_states']]" %t/out.json | FileCheck %s
// CHECK:      P.flags 1
// CHECK-NEXT: P.pairs 9
// CHECK-NEXT: P.tuples 9
// CHECK-NEXT: start parse_vset:P.flags default:None
// CHECK-NEXT: pair parse_vset:P.pairs hexstr:0x0005 default:None
// CHECK-NEXT: both parse_vset:P.tuples hexstr:0x0105 default:None
#include <core.p4>
#include <pna.p4>
header f_t { bool f; bit<7> pad; bit<8> x; }
struct headers_t { f_t f; }
struct meta_t { }
struct k_t { bool f; bit<8> x; }
parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    value_set<bool>(4) flags;
    value_set<k_t>(4) pairs;
    value_set<tuple<bool, bit<8>>>(4) tuples;
    state start {
        pkt.extract(hdr.f);
        transition select(hdr.f.f) { flags: pair; default: accept; }
    }
    state pair {
        transition select(hdr.f.f, hdr.f.x) { pairs: both; (false, 5): accept; default: accept; }
    }
    state both {
        transition select(hdr.f.f, hdr.f.x) { tuples: accept; (true, 5): accept; default: accept; }
    }
}
control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    apply { send_to_port((PortId_t)32w1); }
}
control D(packet_out pkt, inout headers_t hdr, in meta_t meta, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.f); }
}
PNA_NIC(P(), C(), D()) main;
