// REQUIRES: p4include, pna-backend
// A generic function called from a generic control or parser gets its type
// arguments only in the copy made for each instance: there its type
// parameters, locals and result take those types. Both copies of the
// control compute the choice at their own width.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s 2> %t/err.txt
// RUN: test ! -s %t/err.txt
// RUN: %veska-json-check %t/out.json
// RUN: python3 -c "import json, sys; d = json.load(open(sys.argv[1])); v = lambda p: '.'.join(p['value']); print(*[f'{f[0]}/{f[1]}' for h in d['header_types'] if h['name'] == 'scalars_t' for f in h['fields'] if f[0].startswith('chosen')]); [print(p['op'], *map(v, p['parameters'])) for a in d['actions'] for p in a['primitives']]; [print(o['op'], *map(v, o['parameters'])) for s in d['parsers'][0]['parse_states'] for o in s['parser_ops'] if o['op'] == 'set']" %t/out.json | FileCheck %s
// CHECK: [[WIDE:chosen_[0-9]+]]/16 [[NARROW:chosen_[0-9]+]]/8
// CHECK-DAG: assign scalars.[[WIDE]] h.a
// CHECK-DAG: assign scalars.[[WIDE]] h.b
// CHECK-DAG: assign h.a scalars.[[WIDE]]
// CHECK-DAG: assign scalars.[[NARROW]] h.c
// CHECK-DAG: assign scalars.[[NARROW]] h.d
// CHECK-DAG: assign h.c scalars.[[NARROW]]
// CHECK-DAG: set h.e h.a
#include <core.p4>
#include <pna.p4>

header h_t { bit<16> a; bit<16> b; bit<8> c; bit<8> d; bit<16> e; }
struct H { h_t h; }
struct M { }

// One of two values, through a local of the parameter type.
T choose<T>(in bool second, in T x, in T y) {
    T chosen = x;
    if (second) { chosen = y; }
    return chosen;
}

T same<T>(in T v) { return v; }

parser Copy<U>(packet_in pkt, in U from, out U to) {
    state start { to = same(from); transition accept; }
}

parser P(packet_in pkt, out H hdr, inout M meta, in pna_main_parser_input_metadata_t istd) {
    Copy<bit<16>>() copy;
    state start { pkt.extract(hdr.h); copy.apply(pkt, hdr.h.a, hdr.h.e); transition accept; }
}

control Pick<U>(in bool second, in U left, in U right, out U result) {
    apply { result = choose(second, left, right); }
}

control C(inout H hdr, inout M meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    Pick<bit<16>>() wide;
    Pick<bit<8>>() narrow;
    apply {
        wide.apply(hdr.h.b > hdr.h.a, hdr.h.a, hdr.h.b, hdr.h.a);
        narrow.apply(hdr.h.d > hdr.h.c, hdr.h.c, hdr.h.d, hdr.h.c);
    }
}

control D(packet_out pkt, inout H hdr, in M meta, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}

PNA_NIC(P(), C(), D()) main;
