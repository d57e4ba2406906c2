// REQUIRES: p4include
// A control instance applied by its caller and also given to another
// instance as a constructor argument: both applications are inlined, and
// the declaration stays for the instance that names it until both copies
// are in place.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s 2>&1 | FileCheck --allow-empty --check-prefix=QUIET %s
// QUIET-NOT: {{warning:|error:|Compiler Bug}}
// RUN: python3 -c "import json,sys; [print(p['op'], p.get('source_info', {}).get('source_fragment')) for a in json.load(open(sys.argv[1]))['actions'] for p in a['primitives']]" %t/out.json | FileCheck %s
// CHECK: assign h.a = h.a + 1
// CHECK: assign h.a = h.a + 1
// CHECK: assign h.b = h.a
// CHECK-NOT: assign
#include <core.p4>
#include <pna.p4>
header h_t { bit<8> a; bit<8> b; }
struct headers_t { h_t h; }
struct meta_t { bit<8> m; }
parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
  state start { pkt.extract(hdr.h); transition accept; }
}
control A(inout h_t h) { apply { h.a = h.a + 1; } }
control A_t(inout h_t h);
control B(inout h_t h)(A_t inner) { apply { inner.apply(h); h.b = h.a; } }
control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
  A() x;
  B(x) y;
  apply { x.apply(hdr.h); y.apply(hdr.h); }
}
control D(packet_out pkt, inout headers_t hdr, in meta_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}
PNA_NIC(P(), C(), D()) main;
