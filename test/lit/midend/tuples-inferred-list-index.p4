// REQUIRES: p4include, pna-backend
// Indexing the result of a generic call whose type the list arguments give
// (id({a})[0], SelectByDirection(c, {a, b}, {b, a})[1]) takes that
// component, as with a tuple variable: in a statement, an action body, an
// if condition and a table key. These were refused ("Indexing tmp[0]
// applied to non-array and non-tuple type struct tuple_0").
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s
// RUN: %veska-json-check %t/out.json
// RUN: python3 -c "import json, re, sys; d = json.load(open(sys.argv[1])); f = lambda p: '.'.join(p['value']) if p['type'] == 'field' else p['type']; [print('action', a['name'], ' | '.join(' '.join([p['op']] + [f(x) for x in p['parameters']]) for p in a['primitives'])) for a in d['actions']]; [print('key', t['name'], '.'.join(k['target'])) for pl in d['pipelines'] for t in pl['tables'] for k in t['key']]; [print('if', *['.'.join(v) for v in re.findall(r'\"field\", \"value\": \[\"(\w+)\", \"(\w+)\"\]', json.dumps(c['expression']))]) for pl in d['pipelines'] for c in pl['conditionals']]" %t/out.json | FileCheck %s
// id({hdr.h.a})[0] is hdr.h.a.
// CHECK-DAG: action {{.*}} assign h.d h.a{{$}}
// Each SelectByDirection fills the two components of its list, one way or
// the other, then the index reads the component asked for.
// CHECK-DAG: action C.set_b assign [[ACT:[a-z_0-9]+]].f0 expression | assign [[ACT]].f1 expression | {{.*}} | assign h.b [[ACT]].f1{{$}}
// CHECK-DAG: if [[SEL:[a-z_0-9]+]].f1{{$}}
// CHECK-DAG: action {{.*}} assign [[SEL]].f0 h.a | assign [[SEL]].f1 h.b{{$}}
// CHECK-DAG: action {{.*}} assign [[SEL]].f0 h.b | assign [[SEL]].f1 h.a{{$}}
// CHECK-DAG: key C.t [[KEY:[a-z_0-9]+]].f0{{$}}
// CHECK-DAG: action {{.*}} assign [[KEY]].f0 h.a | assign [[KEY]].f1 h.b{{$}}
// CHECK-DAG: action {{.*}} assign [[KEY]].f0 h.b | assign [[KEY]].f1 h.a{{$}}
#include <core.p4>
#include <pna.p4>
header h_t { bit<8> a; bit<8> b; bit<16> c; bit<8> d; }
struct H { h_t h; }
struct M { }
parser P(packet_in pkt, out H hdr, inout M m, in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}
T id<T>(in T x) { return x; }
control C(inout H hdr, inout M m, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    action set_b() {
        hdr.h.b = SelectByDirection(hdr.h.c == 1, {hdr.h.a, hdr.h.b}, {hdr.h.b, hdr.h.a})[1];
    }
    table t {
        key = {
            SelectByDirection(hdr.h.c == 2, {hdr.h.a, hdr.h.b}, {hdr.h.b, hdr.h.a})[0] : exact @name("first");
        }
        actions = { set_b; }
    }
    apply {
        if (SelectByDirection(hdr.h.c == 3, {hdr.h.a, hdr.h.b}, {hdr.h.b, hdr.h.a})[1] == 4) {
            t.apply();
        }
        hdr.h.d = id({hdr.h.a})[0];
    }
}
control D(packet_out pkt, inout H hdr, in M m, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}
PNA_NIC(P(), C(), D()) main;
