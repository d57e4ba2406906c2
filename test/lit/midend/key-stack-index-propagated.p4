// REQUIRES: p4include, pna-backend
// A table key reads the validity of a stack element at an index the
// control sets just before: the key is read into a temporary, and copy
// propagation puts the constant index into it. The new call was then given
// to the propagation policy untyped, which stopped the compile; now it
// stays where it is written, and the key reads element 1.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s 2>&1 | FileCheck --allow-empty --check-prefix=QUIET %s
// QUIET-NOT: {{warning:|error:|Compiler Bug}}
// RUN: python3 -c "import json,sys; d=json.load(open(sys.argv[1])); print([q['parameters'] for a in d['actions'] for q in a['primitives'] if q['parameters'][0]['value'][1].startswith('key')])" %t/out.json | FileCheck %s
// CHECK: 'w[1]', '$valid$'
#include <core.p4>
#include <pna.p4>

header w_t { bit<32> bits; }
struct headers_t { w_t[4] w; }
struct meta_t { bit<2> i; }

parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.w.next); transition accept; }
}
control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    action mark(bit<32> v) { hdr.w[0].bits = v; }
    table t {
        key = { hdr.w[meta.i].isValid() : exact; }
        actions = { mark; NoAction; }
    }
    apply {
        meta.i = 1;
        t.apply();
    }
}
control D(packet_out pkt, inout headers_t hdr, in meta_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.w); }
}
PNA_NIC(P(), C(), D()) main;
