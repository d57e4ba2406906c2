// REQUIRES: p4include, pna-backend
// A struct assigned a value that reads the struct goes through a temporary.
// A header in the value given by its fields' values (a list, a struct
// expression, the cast of one, at any depth) is a valid header: the
// temporary's header is made valid before its fields are set, so that the
// copy back leaves the target's header valid. Cases: a metadata struct, a
// struct of headers (as a list, and with casts), a local, a nested struct.
// (The temporary's header once stayed invalid, and so did the target's.)
// RUN: rm -rf %t && mkdir -p %t/list %t/cast
// RUN: %qzm-pna --top4 MidEnd_.*_CopyStructures --dump %t/list -o %t/list.json %s
// RUN: %qzm-pna -DCAST --top4 MidEnd_.*_CopyStructures --dump %t/cast -o %t/cast.json %s
// RUN: FileCheck %s < %t/list/struct-header-literal-reads-target-0001-P4::VESKA::PnaNicMidEnd_*_CopyStructures.p4
// RUN: FileCheck %s < %t/cast/struct-header-literal-reads-target-0001-P4::VESKA::PnaNicMidEnd_*_CopyStructures.p4
// RUN: %veska-json-check %t/list.json %t/cast.json
// Each header copied from a temporary was made valid before, in its action.
// RUN: python3 -c "import json, sys; d = json.load(open(sys.argv[1])); [print('valid' if any(q['op'] == 'add_header' and q['parameters'][0]['value'] == p['parameters'][1]['value'] for q in a['primitives'][:i]) else 'invalid', p['parameters'][1]['value']) for a in d['actions'] for i, p in enumerate(a['primitives']) if p['op'] == 'assign_header']" %t/list.json > %t/list.txt
// RUN: FileCheck --check-prefix=JSON --implicit-check-not=invalid %s < %t/list.txt
// CHECK:      m.s.h.setValid();
// CHECK-NEXT: {
// CHECK-NEXT:   tmp.h.setValid();
// CHECK-NEXT:   tmp.f = m.s.f;
// CHECK-NEXT:   tmp.h.a = 8w3;
// CHECK-NEXT:   tmp.h.b = 8w4;
// CHECK-NEXT:   m.s.f = tmp.f;
// CHECK-NEXT:   m.s.h = tmp.h;
// CHECK-NEXT: }
// CHECK-NEXT: hdr.q = m.s.h;
// CHECK-NEXT: hdr.ps.y.setValid();
// CHECK-NEXT: {
// CHECK-NEXT:   tmp_0.y.setValid();
// CHECK-NEXT:   tmp_0.x = hdr.ps.x;
// CHECK-NEXT:   tmp_0.y.c = 4w1;
// CHECK:        hdr.ps.y = tmp_0.y;
// CHECK:      l_0.h.setValid();
// CHECK-NEXT: {
// CHECK-NEXT:   tmp_1.h.setValid();
// CHECK-NEXT:   tmp_1.f = l_0.f;
// CHECK:        l_0.h = tmp_1.h;
// CHECK:      m.n.s.h.setValid();
// CHECK-NEXT: {
// CHECK-NEXT:   tmp_2.s.h.setValid();
// CHECK-NEXT:   tmp_2.s.f = m.n.k;
// CHECK:        m.n.s.h = tmp_2.s.h;
// JSON:      valid tmp_h
// JSON-NEXT: valid tmp_h
// JSON-NEXT: valid tmp_0_y
// JSON-NEXT: valid tmp_1_h
// JSON-NEXT: valid tmp_1_h
// JSON-NEXT: valid tmp_2_s_h
// JSON-NEXT: valid tmp_2_s_h
#include <core.p4>
#include <pna.p4>
header HA { bit<8> a; bit<8> b; }
header HB { bit<4> c; bit<4> d; bit<16> e; }
struct S { bit<8> f; HA h; }
struct PS { HA x; HB y; }
struct N { S s; bit<8> k; }
struct HS { HA p; PS ps; HA q; HA r; HA t; }
struct M { S s; N n; }
parser P(packet_in pkt, out HS hdr, inout M m, in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.p); pkt.extract(hdr.ps.x); transition accept; }
}
control C(inout HS hdr, inout M m, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    apply {
        m.s.f = hdr.p.a;
        m.s = {f = m.s.f, h = {3, 4}};
        hdr.q = m.s.h;
#if defined(CAST)
        hdr.ps = (PS){hdr.ps.x, (HB){1, 2, 3}};
#else
        hdr.ps = {hdr.ps.x, {c = 1, d = 2, e = 3}};
#endif
        S l;
        l.f = hdr.p.b;
        l = {f = l.f, h = {5, l.f}};
        hdr.r = l.h;
        m.n.k = hdr.p.b;
        m.n = {s = {f = m.n.k, h = {7, 8}}, k = m.n.s.f};
        hdr.t = m.n.s.h;
    }
}
control D(packet_out pkt, inout HS hdr, in M m, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr); }
}
PNA_NIC(P(), C(), D()) main;
