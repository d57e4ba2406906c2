// REQUIRES: p4include, pna-backend
// A parser or control applied through a parser or control type with named
// arguments, when the block standing in the type's place is an instance
// passed by name or a parameter passed on to another block: the arguments
// are bound by the type's parameters and reach the block by position.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s 2> %t/err.txt
// RUN: test ! -s %t/err.txt
// RUN: %veska-json-check %t/out.json
// RUN: python3 -c "import json, sys; j = json.load(open(sys.argv[1])); [print(o['op'], json.dumps(o['parameters'])) for p in j['parsers'] for s in p['parse_states'] for o in s['parser_ops']]; [print(p['op'], json.dumps(p['parameters'])) for a in j['actions'] for p in a['primitives']]" %t/out.json | FileCheck %s
// The parser instance passed by name: its "second" is h.e, its "first" h.f.
// CHECK:      set [{"type": "field", "value": ["h", "e"]}, {"type": "hexstr", "value": "0x01"}]
// CHECK-NEXT: set [{"type": "field", "value": ["h", "f"]}, {"type": "hexstr", "value": "0x02"}]
// The parser passed on: its "second" is h.g, its "first" h.x.
// CHECK-NEXT: set [{"type": "field", "value": ["h", "g"]}, {"type": "hexstr", "value": "0x01"}]
// CHECK-NEXT: set [{"type": "field", "value": ["h", "x"]}, {"type": "hexstr", "value": "0x02"}]
// The control instance passed by name: its "second" is h.a, its "first" h.b.
// CHECK:      assign [{"type": "field", "value": ["h", "a"]}, {"type": "hexstr", "value": "0x01"}]
// CHECK-NEXT: assign [{"type": "field", "value": ["h", "b"]}, {"type": "hexstr", "value": "0x02"}]
// The control passed on: its "second" is h.c, its "first" h.d.
// CHECK-NEXT: assign [{"type": "field", "value": ["h", "c"]}, {"type": "hexstr", "value": "0x01"}]
// CHECK-NEXT: assign [{"type": "field", "value": ["h", "d"]}, {"type": "hexstr", "value": "0x02"}]
#include <core.p4>
#include <pna.p4>

header h_t { bit<8> a; bit<8> b; bit<8> c; bit<8> d; bit<8> e; bit<8> f; bit<8> g; bit<8> x; }
struct H { h_t h; }
struct M { }

parser SwapT(packet_in pkt, inout bit<8> first, inout bit<8> second);
parser Swap(packet_in pkt, inout bit<8> second, inout bit<8> first) {
    state start { second = 1; first = 2; transition accept; }
}
parser Named(packet_in pkt, inout h_t h)(SwapT s) {
    state start { s.apply(pkt = pkt, second = h.f, first = h.e); transition accept; }
}
parser InnerP(packet_in pkt, inout h_t h)(SwapT t) {
    state start { t.apply(second = h.x, first = h.g, pkt = pkt); transition accept; }
}
parser OuterP(packet_in pkt, inout h_t h)(SwapT s) {
    InnerP(s) i;
    state start { i.apply(pkt, h); transition accept; }
}
parser P(packet_in pkt, out H hdr, inout M m, in pna_main_parser_input_metadata_t istd) {
    Swap() sw;
    Named(sw) n;
    OuterP(Swap()) o;
    state start { pkt.extract(hdr.h); n.apply(pkt, hdr.h); o.apply(pkt, hdr.h); transition accept; }
}

control SetT(inout bit<8> first, inout bit<8> second);
control Set(inout bit<8> second, inout bit<8> first) { apply { second = 1; first = 2; } }
control NamedC(inout h_t h)(SetT s) {
    apply { s.apply(first = h.a, second = h.b); }
}
control InnerC(inout h_t h)(SetT t) {
    apply { t.apply(second = h.d, first = h.c); }
}
control OuterC(inout h_t h)(SetT s) {
    InnerC(s) i;
    apply { i.apply(h); }
}

control C(inout H hdr, inout M m, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    Set() st;
    NamedC(st) n;
    OuterC(Set()) o;
    apply {
        n.apply(hdr.h);
        o.apply(hdr.h);
    }
}

control D(packet_out pkt, inout H hdr, in M m, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}

PNA_NIC(P(), C(), D()) main;
