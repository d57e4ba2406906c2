// REQUIRES: p4include, pna-backend
// A key that masks a variable keeps reading the variable when the value it
// holds at the table is a slice: the slice put there gave a slice under a
// mask, which the target's loader refuses, and the assignment to a local
// key was dropped as dead. So does an lpm key: on the slice, the field's
// bits above it count in the prefix, and a /8 entry of the 8-bit key no
// longer fits. A key that is the variable itself, or a slice of it, still
// reads the slice's field under its mask.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s 2>&1 | FileCheck --allow-empty --check-prefix=QUIET %s
// QUIET-NOT: {{.}}
// RUN: %veska-json-check %t/out.json
// RUN: python3 -c "import json, sys; d = json.load(open(sys.argv[1])); [print(t['name'], *['%%s:%%s/%%s' %% (k['match_type'], '.'.join(k['target']), k['mask']) for k in t['key']]) for p in d['pipelines'] for t in p['tables'] if t['key']]; [print(p['op'], '.'.join(p['parameters'][0]['value'])) for a in d['actions'] for p in a['primitives'] if p['op'] == 'assign']" %t/out.json | FileCheck %s
// CHECK-DAG: C.masked ternary:scalars.M.z/0x03
// CHECK-DAG: C.sliced exact:h.c/0x0f00
// CHECK-DAG: C.local ternary:scalars.k_0/0x0f
// CHECK-DAG: C.whole exact:h.d/0x00ff
// CHECK-DAG: C.prefix lpm:scalars.M.v/None
// CHECK-DAG: assign scalars.M.z
// CHECK-DAG: assign scalars.k_0
// CHECK-DAG: assign scalars.M.v
#include <core.p4>
#include <pna.p4>

header h_t { bit<8> a; bit<8> b; bit<16> c; bit<16> d; bit<12> e; bit<4> f; }
struct H { h_t h; }
struct M { bit<8> z; bit<8> y; bit<8> w; bit<8> v; }

parser P(packet_in pkt, out H hdr, inout M m, in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}

control C(inout H hdr, inout M m, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    bit<8> k;
    action hit() { hdr.h.a = 1; }
    table masked { key = { m.z & 8w3 : ternary; } actions = { hit; NoAction; } }
    table sliced { key = { m.y[3:0] : exact; } actions = { hit; NoAction; } }
    table local { key = { 8w0x0f & k : ternary; } actions = { hit; NoAction; } }
    table whole { key = { m.w : exact; } actions = { hit; NoAction; } }
    table prefix {
        key = { m.v : lpm; }
        actions = { hit; NoAction; }
        const entries = { 0xab &&& 0xff : hit(); }
    }
    apply {
        m.z = hdr.h.c[7:0];
        m.y = hdr.h.c[15:8];
        k = hdr.h.d[15:8];
        m.w = hdr.h.d[7:0];
        m.v = hdr.h.e[7:0];
        masked.apply();
        sliced.apply();
        local.apply();
        whole.apply();
        prefix.apply();
    }
}

control D(packet_out pkt, inout H hdr, in M m, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}

PNA_NIC(P(), C(), D()) main;
