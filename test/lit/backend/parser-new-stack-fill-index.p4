// REQUIRES: p4include, pna-backend
// A header stack that comes into existence in a parser (a sub-parser's out
// stack, a stack declared in a state that loops, a sub-parser's local on
// each call) has no element filled: its reset is one pop of the whole
// stack, which also brings the target's fill index back to the front. The
// element-by-element removal kept the index, so the next extract filled the
// wrong element or overflowed. Invalidations the program writes keep the
// index, as in P4.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s
// RUN: %veska-json-check %t/out.json
// RUN: python3 -c "import json, sys; d = json.load(open(sys.argv[1])); [print(s['name'], *[o['op'] if o['op'] != 'primitive' else o['parameters'][0]['op'] + '(' + ','.join(str(q['value']) for q in o['parameters'][0]['parameters']) + ')' for o in s['parser_ops']]) for p in d['parsers'] for s in p['parse_states']]" %t/out.json | FileCheck %s
// CHECK:      start extract pop(s,0x3) extract extract remove_header(own[0]) remove_header(own[1]) extract
// CHECK-NEXT: loop pop(ls_0,0x2) extract assign_header(keep,ls_0[0])
#include <core.p4>
#include <pna.p4>
header h8_t { bit<8> v; }
struct headers_t { h8_t[3] s; h8_t[2] own; h8_t keep; }
struct meta_t { bit<8> n; }
parser Sub(packet_in pkt, out h8_t[3] s) {
    state start { pkt.extract(s.next); transition accept; }
}
parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    Sub() sub;
    state start {
        pkt.extract(hdr.s.next);
        sub.apply(pkt, hdr.s);
        pkt.extract(hdr.own.next);
        hdr.own[0].setInvalid();
        hdr.own[1].setInvalid();
        pkt.extract(hdr.own.next);
        transition loop;
    }
    state loop {
        h8_t[2] ls;
        pkt.extract(ls.next);
        hdr.keep = ls[0];
        transition select(ls.last.v) { 0: accept; default: loop; }
    }
}
control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    apply { if (hdr.s[0].isValid() && !hdr.s[1].isValid()) { send_to_port((PortId_t)32w7); } }
}
control D(packet_out pkt, inout headers_t hdr, in meta_t meta, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr); }
}
PNA_NIC(P(), C(), D()) main;
