// REQUIRES: p4-parser, p4include, pna-backend
// A parser state of an IR JSON file that has no transition rejects, as one
// written without a transition does: the target, which has no reject, warns
// that it goes on as if accepted.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna --toJSON %t/ir.json -o %t/plain.json %s
// RUN: python3 %S/Inputs/spoil_ir_json.py noselect %t/ir.json %t/noselect.json
// RUN: %qzm-pna --fromJSON %t/noselect.json -o %t/out.json 2>&1 | FileCheck %s
// RUN: python3 -c "import json, sys; print([s['transitions'] for s in json.load(open(sys.argv[1]))['parsers'][0]['parse_states']])" %t/out.json | FileCheck --check-prefix=JSON %s
// CHECK: ir-json-state-without-transition.p4(18): [--Wwarn=unsupported] warning: start: implicit transition to reject not supported on this target
// JSON: {{\[\[}}{'type': 'default', 'value': None, 'mask': None, 'next_state': None}]]
#include <core.p4>
#include <pna.p4>
header h_t { bit<8> a; }
struct headers_t { h_t h; }
struct meta_t { }
parser P(packet_in pkt, out headers_t hdr, inout meta_t m, in pna_main_parser_input_metadata_t i) {
    state start { pkt.extract(hdr.h); transition accept; }
}
control C(inout headers_t hdr, inout meta_t m, in pna_main_input_metadata_t i,
          inout pna_main_output_metadata_t o) {
    apply { hdr.h.a = hdr.h.a + 1; }
}
control D(packet_out pkt, inout headers_t hdr, in meta_t m, in pna_main_output_metadata_t o) {
    apply { pkt.emit(hdr.h); }
}
PNA_NIC(P(), C(), D()) main;
