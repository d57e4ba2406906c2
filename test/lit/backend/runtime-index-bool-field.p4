// REQUIRES: p4include, pna-backend
// A bool field of a stack element picked at run time is written through
// "access_field", as a field of another type is: the target of the write
// was converted as a read, to a bool and back, which names no bits, and the
// field never changed.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s
// RUN: %veska-json-check %t/out.json
// RUN: python3 -c "import json, sys; d = json.load(open(sys.argv[1])); ops = [p['parameters'][0] for s in d['parsers'][0]['parse_states'] for o in s['parser_ops'] if o['op'] == 'primitive' for p in o['parameters']] + [p['parameters'][0] for a in d['actions'] for p in a['primitives'] if p['op'] == 'assign']; [print(t['value']['value']['op'], t['value']['value']['right']) for t in ops]" %t/out.json | FileCheck %s
// CHECK:      access_field 1
// CHECK-NEXT: access_field 1
#include <core.p4>
#include <pna.p4>
header e_t { bit<8> x; bool seen; bit<7> pad; }
header i_t { bit<8> idx; }
struct headers_t { i_t i; e_t[4] s; }
struct metadata_t { }
parser P(packet_in pkt, out headers_t hdr, inout metadata_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.i);
        pkt.extract(hdr.s.next);
        pkt.extract(hdr.s.next);
        hdr.s[hdr.i.idx[0:0]].seen = true;
        transition accept;
    }
}
control C(inout headers_t hdr, inout metadata_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    apply { hdr.s[hdr.i.idx[1:0]].seen = hdr.i.idx == 3; }
}
control D(packet_out pkt, inout headers_t hdr, in metadata_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.i); pkt.emit(hdr.s); }
}
PNA_NIC(P(), C(), D()) main;
