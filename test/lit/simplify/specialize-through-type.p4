// REQUIRES: p4include, pna-backend
// A parser or control applied through a parser or control type, which a
// constructor parameter declares: the call binds its arguments by the type's
// parameters, and the implementation receives them by position, whatever its
// own parameters are named; parameters it has beyond the type's get its own
// default values.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s 2> %t/err.txt
// RUN: test ! -s %t/err.txt
// RUN: %veska-json-check %t/out.json
// RUN: python3 -c "import json, sys; j = json.load(open(sys.argv[1])); [print(o['op'], json.dumps(o['parameters'])) for p in j['parsers'] for s in p['parse_states'] for o in s['parser_ops']]; [print(p['op'], json.dumps(p['parameters'])) for a in j['actions'] for p in a['primitives']]" %t/out.json | FileCheck %s
// The parser's named arguments: its "second" is h.e, its "first" h.f.
// CHECK:      set [{"type": "field", "value": ["h", "e"]}, {"type": "hexstr", "value": "0x01"}]
// CHECK-NEXT: set [{"type": "field", "value": ["h", "f"]}, {"type": "hexstr", "value": "0x02"}]
// The parser's default, which its type does not have.
// CHECK-NEXT: set [{"type": "field", "value": ["h", "g"]}, {"type": "hexstr", "value": "0x07"}]
// The control's named arguments: its "second" is h.a, its "first" h.b.
// CHECK:      assign [{"type": "field", "value": ["h", "a"]}, {"type": "hexstr", "value": "0x01"}]
// CHECK-NEXT: assign [{"type": "field", "value": ["h", "b"]}, {"type": "hexstr", "value": "0x02"}]
// The type's default, inserted by the type's name, reaches j.
// CHECK:      assign [{"type": "field", "value": ["h", "c"]}, {{.*}}"op": "+"{{.*}}"value": "0x04"
// The control's own default, which its type does not have.
// CHECK:      assign [{"type": "field", "value": ["h", "d"]}, {{.*}}"op": "+"{{.*}}"value": "0x05"
// The type's defaulted parameter that the control does not have.
// CHECK:      assign [{"type": "field", "value": ["h", "x"]}, {"type": "hexstr", "value": "0x03"}]
// A default the call cannot take along is refused at the call.
// RUN: %not %qzm-pna -DREFUSE -o %t/refuse.json %s 2>&1 | FileCheck --check-prefix=REFUSE --implicit-check-not=error: %s
#include <core.p4>
#include <pna.p4>

header h_t { bit<8> a; bit<8> b; bit<8> c; bit<8> d; bit<8> e; bit<8> f; bit<8> g; bit<8> x; }
struct H { h_t h; }
struct M { }

parser SwapT(packet_in pkt, inout bit<8> first, inout bit<8> second);
parser Swap(packet_in pkt, inout bit<8> second, inout bit<8> first) {
    state start { second = 1; first = 2; transition accept; }
}
parser KT(packet_in pkt, inout h_t h);
parser K(packet_in pkt, inout h_t h, in bit<8> k = 7) {
    state start { h.g = k; transition accept; }
}
parser Outer(packet_in pkt, inout h_t h)(SwapT s, KT t) {
    state start {
        s.apply(pkt = pkt, second = h.f, first = h.e);
        t.apply(pkt, h);
        transition accept;
    }
}
parser P(packet_in pkt, out H hdr, inout M m, in pna_main_parser_input_metadata_t istd) {
    Outer(Swap(), K()) o;
    state start { pkt.extract(hdr.h); o.apply(pkt, hdr.h); transition accept; }
}

control SetT(inout bit<8> first, inout bit<8> second);
control Set(inout bit<8> second, inout bit<8> first) { apply { second = 1; first = 2; } }
control AddT(inout h_t h, in bit<8> k = 4);
control Add(inout h_t hh, in bit<8> j) { apply { hh.c = hh.c + j; } }
control DefT(inout h_t h);
control Def(inout h_t h, in bit<8> k = 5) { apply { h.d = h.d + k; } }
control WideT(inout h_t h, in bit<8> k = 4);
control Narrow(inout h_t h) { apply { h.x = 3; } }
control Sub(inout h_t h)(SetT s, AddT a, DefT d, WideT w) {
    apply {
        s.apply(first = h.a, second = h.b);
        a.apply(h);
        d.apply(h);
        w.apply(h);
    }
}
#ifdef REFUSE
enum E { A, B }
control EnumT(inout h_t h);
control Enum(inout h_t h, in E e = E.B) { apply { if (e == E.B) { h.a = 9; } } }
control Refused(inout h_t h)(EnumT t) {
    // REFUSE: specialize-through-type.p4([[#@LINE+1]]): [--Werror=unsupported] error: Enum is applied through the type EnumT, which has no parameter e; only a literal default value can be passed for it
    apply { t.apply(h); }
}
#endif

control C(inout H hdr, inout M m, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    Sub(Set(), Add(), Def(), Narrow()) s;
#ifdef REFUSE
    Refused(Enum()) r;
#endif
    apply {
        s.apply(hdr.h);
#ifdef REFUSE
        r.apply(hdr.h);
#endif
    }
}

control D(packet_out pkt, inout H hdr, in M m, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}

PNA_NIC(P(), C(), D()) main;
