// REQUIRES: p4include, pna-backend
// isValid() of a value of a generic header at its type arguments folds
// early, as it does for a header declared with those fields: {#} of it is
// invalid, written directly, through a typedef or stored in a variable; a
// list of its fields is valid. The invalid one once stopped the compiler
// when a later type check folded what the early folding had left.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s 2>&1 | FileCheck --allow-empty --check-prefix=QUIET %s
// QUIET-NOT: {{.}}
// RUN: %veska-json-check %t/out.json
// RUN: python3 -c "import json,sys; d=json.load(open(sys.argv[1])); [print('cond', json.dumps(c['expression'])) for p in d['pipelines'] for c in p['conditionals']]; [print('prim', json.dumps(q['parameters'])) for a in d['actions'] for q in a['primitives']]" %t/out.json | FileCheck %s
// CHECK-NOT: cond
// CHECK: prim [{"type": "field", "value": ["h", "a"]}, {"type": "hexstr", "value": "0x04"}]
// CHECK-NOT: prim
#include <core.p4>
#include <pna.p4>
header HG<T> { T f; }
typedef HG<bit<8>> HGT;
header h_t { bit<8> a; }
struct H { h_t h; }
struct M { }
parser P(packet_in pkt, out H hdr, inout M m, in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}
control C(inout H hdr, inout M m, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    apply {
        if (((HG<bit<8>>){#}).isValid()) { hdr.h.a = 1; }
        if (((HGT){#}).isValid()) { hdr.h.a = 2; }
        bool b = ((HG<bit<8>>){#}).isValid();
        if (b) { hdr.h.a = 3; }
        if (((HG<bit<8>>){ f = 1 }).isValid()) { hdr.h.a = 4; }
    }
}
control D(packet_out pkt, inout H hdr, in M m, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}
PNA_NIC(P(), C(), D()) main;
