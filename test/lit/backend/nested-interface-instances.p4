// REQUIRES: p4include, pna-backend
// The headers and the metadata may each hold a struct with a header of the
// same name (hdr.i.h and m.i.h). The flat fields made of them would both be
// named _i_h0, and so would the instances: the headers keep the name and
// the metadata's header takes another, so the two stay two headers.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s 2> %t/err.txt
// RUN: test ! -s %t/err.txt
// RUN: %veska-json-check %t/out.json
// RUN: python3 -c "import json,sys; j=json.load(open(sys.argv[1])); [print('header', h['name'], h['metadata']) for h in j['headers'] if not h['name'].startswith('pna_')]; [print('prim', p['op'], json.dumps(p['parameters'])) for a in j['actions'] for p in a['primitives']]" %t/out.json | FileCheck %s
// RUN: %qzm-pna -DOTHER -o %t/other.json %s 2> %t/err.txt
// RUN: test ! -s %t/err.txt
// RUN: %veska-json-check %t/other.json
// RUN: python3 -c "import json,sys; j=json.load(open(sys.argv[1])); [print('header', h['name'], h['metadata']) for h in j['headers'] if not h['name'].startswith('pna_')]; [print('prim', p['op'], json.dumps(p['parameters'])) for a in j['actions'] for p in a['primitives']]" %t/other.json | FileCheck %s
// CHECK: header _i_h0
// CHECK-NEXT: header _h1
// CHECK-NEXT: header _i_h0_0
// CHECK-NEXT: header _inner_h1
// CHECK-NEXT: header scalars
// CHECK-DAG: prim add_header [{"type": "header", "value": "_i_h0_0"}]
// CHECK-DAG: prim assign [{"type": "field", "value": ["_i_h0_0", "a"]}, {"type": "hexstr", "value": "0x07"}]
// CHECK-DAG: prim assign [{"type": "field", "value": ["_i_h0", "b"]}, {"type": "hexstr", "value": "0x07"}]
// CHECK-DAG: prim assign [{"type": "field", "value": ["_h1", "b"]}, {"type": "field", "value": ["_inner_h1", "a"]}]
#include <core.p4>
#include <pna.p4>
header h_t { bit<8> a; bit<8> b; }
struct I { h_t h; }
struct headers_t { I i; h_t h; }
#ifdef OTHER
struct J { h_t h; }
struct inner_t { h_t h; }
struct meta_t { J i; inner_t inner; }
#else
struct inner_t { h_t h; }
struct meta_t { I i; inner_t inner; }
#endif
parser P(packet_in pkt, out headers_t hdr, inout meta_t m,
         in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.i.h); pkt.extract(hdr.h); transition accept; }
}
control C(inout headers_t hdr, inout meta_t m, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    apply {
        m.i.h.setValid();
        m.i.h.a = 7;
        hdr.i.h.b = m.i.h.a;
        hdr.h.b = m.inner.h.a;
    }
}
control D(packet_out pkt, inout headers_t hdr, in meta_t m, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr); }
}
PNA_NIC(P(), C(), D()) main;
