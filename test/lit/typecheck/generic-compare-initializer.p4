// REQUIRES: p4include, pna-backend
// A value of a generic struct or header at its type arguments compares with
// an initializer without a type, by names or as a list, on either side, as
// a value of a struct or header declared with those fields does: field by
// field. The comparison once stopped the compiler ("expected a struct"), and
// an initializer cast to the generic header and compared named its type
// variable; the list was refused.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s 2>&1 | FileCheck --allow-empty --check-prefix=QUIET %s
// QUIET-NOT: {{.}}
// RUN: %veska-json-check %t/out.json
// RUN: python3 -c "import json,sys; d=json.load(open(sys.argv[1])); [print('cond', json.dumps(c['expression'])) for p in d['pipelines'] for c in p['conditionals']]" %t/out.json | FileCheck %s
// CHECK: cond {{.*}}"op": "==", "left": {"type": "field", "value": ["h", "a"]}, "right": {"type": "hexstr", "value": "0x02"}
// CHECK: cond {{.*}}"op": "==", "left": {"type": "hexstr", "value": "0x03"}, "right": {"type": "field", "value": ["g_0", "v"]}
// CHECK: cond {{.*}}["hg", "$valid$"]{{.*}}"op": "==", "left": {"type": "field", "value": ["hg", "f"]}, "right": {"type": "hexstr", "value": "0x04"}{{.*}}"op": "==", "left": {"type": "field", "value": ["hg", "z"]}, "right": {"type": "hexstr", "value": "0x05"}
// CHECK: cond {{.*}}"op": "==", "left": {"type": "field", "value": ["g_0", "v"]}, "right": {"type": "hexstr", "value": "0x06"}
// CHECK: cond {{.*}}"op": "==", "left": {"type": "field", "value": ["h", "a"]}, "right": {"type": "hexstr", "value": "0x07"}
// CHECK-NOT: cond
#include <core.p4>
#include <pna.p4>
struct G<T> { T v; }
header HG<T> { T f; bit<8> z; }
header h_t { bit<8> a; }
struct H { h_t h; HG<bit<8>> hg; }
struct M { }
parser P(packet_in pkt, out H hdr, inout M m, in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); pkt.extract(hdr.hg); transition accept; }
}
control C(inout H hdr, inout M m, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    apply {
        G<bit<8>> g = { hdr.h.a };
        if (g == { v = 8w2 }) { hdr.h.a = 1; }
        if ({ v = 8w3 } == g) { hdr.h.a = 2; }
        if (hdr.hg == { f = 8w4, z = 8w5 }) { hdr.h.a = 3; }
        if (g == { 8w6 }) { hdr.h.a = 4; }
        if (((HG<bit<8>>){ f = hdr.h.a, z = 8w8 }) == { f = 8w7, z = 8w8 }) { hdr.h.a = 5; }
    }
}
control D(packet_out pkt, inout H hdr, in M m, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); pkt.emit(hdr.hg); }
}
PNA_NIC(P(), C(), D()) main;
