// REQUIRES: p4include, pna-backend
// A header that nothing makes valid and that is copied into another (also
// as the inout argument of a function), read in a table key: written as
// metadata, the copy becomes a removal of its destination, which the copy
// of a header never valid leaves invalid. The destination `k`, read in a
// key too and made valid by that copy only, is written as metadata as well.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/copied.json %s 2> %t/err.txt
// RUN: test ! -s %t/err.txt
// RUN: %veska-json-check %t/copied.json
// RUN: python3 -c "import json, sys; j = json.load(open(sys.argv[1])); print('headers', [(h['name'], h['metadata']) for h in j['headers'][:3]]); print('ops', sorted({p['op'] for a in j['actions'] for p in a['primitives']}))" %t/copied.json | FileCheck --check-prefix=JSON %s
// JSON: headers [('h', False), ('g', True), ('k', True)]
// JSON-NEXT: ops {{.*}}'remove_header'
// JSON-NOT: assign_header
// RUN: %examples/../test/fuzz/veska_sim.py %t/copied.json 0500 | FileCheck --check-prefix=HIT %s
// HIT: packet 0907
// RUN: %examples/../test/fuzz/veska_sim.py %t/copied.json 0101 | FileCheck --check-prefix=COPY %s
// COPY: packet {{$}}
#include <core.p4>
#include <pna.p4>

header h_t { bit<8> a; bit<8> b; }
struct headers_t { h_t h; h_t g; h_t k; }
struct meta_t { bit<8> y; }

bit<8> first(inout h_t x) {
    return x.a;
}

parser P(packet_in pkt, out headers_t hdr, inout meta_t m, in pna_main_parser_input_metadata_t i) {
    state start { pkt.extract(hdr.h); transition accept; }
}

control C(inout headers_t hdr, inout meta_t m, in pna_main_input_metadata_t i,
          inout pna_main_output_metadata_t o) {
    action a(bit<8> v) { hdr.h.a = v; }
    action b(bit<8> v) { hdr.h.b = v; }
    table t {
        key = { hdr.g.a : exact; hdr.h.a : exact; }
        actions = { a; NoAction; }
        const entries = { (0, 5) : a(9); }
    }
    table u {
        key = { hdr.k.a : exact; }
        actions = { b; NoAction; }
        const entries = { 0 : b(7); }
    }
    apply {
        m.y = first(hdr.g);
        if (hdr.h.b == 2) { hdr.k = hdr.g; }
        t.apply();
        u.apply();
        if (hdr.h.a == 1) { hdr.h = hdr.g; }
    }
}

control D(packet_out pkt, inout headers_t hdr, in meta_t m, in pna_main_output_metadata_t o) {
    apply { pkt.emit(hdr.h); }
}

PNA_NIC(P(), C(), D()) main;
