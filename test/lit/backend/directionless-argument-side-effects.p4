// REQUIRES: p4include, pna-backend
// A call in a directionless action argument runs once, at the call, and
// under a conditional only when its branch is taken, as it would for an in
// parameter; also when the parameter is unused and the action is called
// from another one.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s
// RUN: python3 -c "import json, sys; f = lambda p: '.'.join(p['value']) if p['type'] == 'field' else p['value'] if p['type'] == 'hexstr' else p['type']; [print(a['name'], *[o['op'] + '(' + ','.join(f(p) for p in o['parameters']) + ')' for o in a['primitives']]) for a in json.load(open(sys.argv[1]))['actions']]" %t/out.json | FileCheck %s
#include <core.p4>
#include <pna.p4>
header h_t { bit<8> a; bit<8> b; bit<8> c; bit<8> y; }
struct headers_t { h_t h; }
struct meta_t { }
bit<8> f(inout bit<8> x) { x = 3; return x; }
parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}
control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    action unused(bit<8> q) { }
    action calls() { unused(f(hdr.h.y)); }
    action set(bit<8> q) { hdr.h.b = q; }
    table t { key = { hdr.h.a : exact; } actions = { calls; } }
    apply {
        t.apply();
        set(hdr.h.a == 1 ? hdr.h.c : f(hdr.h.y));
    }
}
control D(packet_out pkt, inout headers_t hdr, in meta_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}
PNA_NIC(P(), C(), D()) main;

// CHECK:      C.calls assign(h.y,0x03){{$}}
// CHECK-NEXT: C.set assign(h.b,scalars.{{[a-z_0-9]+}}){{$}}
// CHECK:      assign(h.y,0x03) assign(scalars.{{[a-z_0-9]+}},0x03){{$}}
