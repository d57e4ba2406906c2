// REQUIRES: p4include, pna-backend
// An initializer without a type, given to a constructor parameter of a
// generic struct type at its type arguments (by position or by name, or to a
// generic control instantiated with that type), takes the parameter's type,
// as for a non-generic struct. It was left untyped and refused ("could not
// infer a type").
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s 2>&1 | FileCheck --allow-empty --check-prefix=QUIET %s
// QUIET-NOT: {{.}}
// RUN: %veska-json-check %t/out.json
// RUN: python3 -c "import json,sys; d=json.load(open(sys.argv[1])); [print('prim', json.dumps(q['parameters'])) for a in d['actions'] for q in a['primitives']]" %t/out.json | FileCheck %s
// CHECK: prim [{"type": "field", "value": ["h", "a"]}, {"type": "hexstr", "value": "0x05"}]
// CHECK: prim [{"type": "field", "value": ["h", "b"]}, {"type": "hexstr", "value": "0x06"}]
// CHECK: prim [{"type": "field", "value": ["h", "c"]}, {"type": "hexstr", "value": "0x0007"}]
#include <core.p4>
#include <pna.p4>
header h_t { bit<8> a; bit<8> b; bit<16> c; }
struct headers_t { h_t h; }
struct metadata_t { }
struct S<T> { T f; }
parser P(packet_in pkt, out headers_t hdr, inout metadata_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}
control Sub(inout bit<8> v)(S<bit<8>> k) { apply { v = k.f; } }
control Gen<X>(inout X v)(X k) { apply { v = k; } }
control C(inout headers_t hdr, inout metadata_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    Sub({ f = 8w5 }) s;
    Sub(k = { f = 8w6 }) t;
    Gen<S<bit<8>>>({ f = 8w7 }) u;
    apply {
        s.apply(hdr.h.a);
        t.apply(hdr.h.b);
        S<bit<8>> x = { f = 0 };
        u.apply(x);
        hdr.h.c = (bit<16>)x.f;
    }
}
control D(packet_out pkt, inout headers_t hdr, in metadata_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}
PNA_NIC(P(), C(), D()) main;
