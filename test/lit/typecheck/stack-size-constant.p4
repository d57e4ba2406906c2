// REQUIRES: p4include, pna-backend
// The size of a header stack is known at compile time: it can initialise a
// constant, and an action argument in a table's action list.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s 2>&1 | FileCheck --allow-empty --implicit-check-not=error: %s
// RUN: %veska-json-check %t/out.json
// RUN: python3 %S/../backend/Inputs/print-ops.py %t/out.json | FileCheck --check-prefix=OPS %s
// RUN: python3 -c "import json, sys; [print('default', t['default_entry']['action_data']) for p in json.load(open(sys.argv[1]))['pipelines'] for t in p['tables']]" %t/out.json | FileCheck --check-prefix=DEF %s
// OPS: A assign {{\[}}['h', 'a'], '0x05']
// DEF: default ['0x3']
#include <core.p4>
#include <pna.p4>
header h_t { bit<8> a; bit<8> b; }
header e_t { bit<8> v; }
struct headers_t { h_t h; e_t[3] es; }
struct metadata_t { }
parser P(packet_in pkt, out headers_t hdr, inout metadata_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}
control C(inout headers_t hdr, inout metadata_t meta,
          in pna_main_input_metadata_t istd, inout pna_main_output_metadata_t ostd) {
    action seta(bit<8> v) { hdr.h.b = v; }
    table t {
        key = { hdr.h.a : exact; }
        actions = { seta; }
        const default_action = seta((bit<8>)hdr.es.size);
    }
    apply {
        e_t[5] st;
        const bit<32> S = st.size;
        hdr.h.a = (bit<8>)S;
        t.apply();
    }
}
control D(packet_out pkt, inout headers_t hdr, in metadata_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}
PNA_NIC(P(), C(), D()) main;
