// REQUIRES: p4include, pna-backend
// Elements of values written out in place: a tuple element at a constant
// index stopped the compiler (no locations known for the literal). A stack
// literal indexed at run time has no form on the target: one error, at the
// literal.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s 2>&1 | FileCheck --allow-empty --check-prefix=QUIET %s
// QUIET-NOT: {{warning|error|Bug}}
// RUN: %veska-json-check %t/out.json
// RUN: python3 -c "import json,sys; d=json.load(open(sys.argv[1])); [print(json.dumps(q['parameters'])) for a in d['actions'] for q in a['primitives'] if q['op'] == 'assign']" %t/out.json | FileCheck %s
// RUN: %not %qzm-pna -DRUNTIME -o %t/runtime.json %s 2>&1 | FileCheck --check-prefix=RUNTIME --implicit-check-not=error: %s
// RUN: test ! -e %t/runtime.json
#include <core.p4>
#include <pna.p4>
header h_t { bit<8> a; bit<8> b; }
struct headers_t { h_t h; h_t h2; h_t[2] s; }
struct metadata_t { }
bit<8> bump(inout h_t x) { x.b = x.b + 5; return x.a; }
parser P(packet_in pkt, out headers_t hdr, inout metadata_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); pkt.extract(hdr.s.next); pkt.extract(hdr.s.next); transition accept; }
}
control C(inout headers_t hdr, inout metadata_t meta,
          in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    apply {
        hdr.h2.setValid();
        hdr.h2.a = ({ hdr.h.b, 8w3 })[1];
// CHECK-DAG: [{"type": "field", "value": ["h2", "a"]}, {"type": "hexstr", "value": "0x03"}]
        hdr.h2.b = ({ 8w1, hdr.h.a })[1];
// CHECK-DAG: [{"type": "field", "value": ["h2", "b"]}, {"type": "field", "value": ["h", "a"]}]
        // The element left out is still evaluated, for what it changes.
        hdr.s[0].a = ({ bump(hdr.s[1]), 8w9 })[1];
// CHECK-DAG: [{"type": "field", "value": ["s[0]", "a"]}, {"type": "hexstr", "value": "0x09"}]
// CHECK-DAG: "0x05"
#ifdef RUNTIME
        hdr.h2 = ((h_t[2]){ hdr.h, hdr.h2 })[hdr.h.a];
// RUNTIME: literal-elements.p4([[# @LINE-1]]): [--Werror=target-error] error: { hdr.h, hdr.h2 }: a header stack written out as a value is not supported on this target
#endif
    }
}
control D(packet_out pkt, inout headers_t hdr, in metadata_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); pkt.emit(hdr.h2); }
}
PNA_NIC(P(), C(), D()) main;
