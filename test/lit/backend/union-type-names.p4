// REQUIRES: p4include, pna-backend
// A header union type and the header types of its members are named as in
// "header_types" and the instances, by their name annotations: every type a
// union type lists is a declared header type, and every union instance's
// and union stack's type a declared union type.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s 2> %t/err.txt
// RUN: test ! -s %t/err.txt
// RUN: python3 -c "import json, sys; d = json.load(open(sys.argv[1])); hs = {t['name'] for t in d['header_types']}; us = {t['name'] for t in d['header_union_types']}; [print('union type', t['name'], [(f, h, h in hs) for f, h in t['headers']]) for t in d['header_union_types']]; [print('union', u['name'], u['union_type'], u['union_type'] in us) for u in d['header_unions'] + d['header_union_stacks']]" %t/out.json | FileCheck %s
// RUN: %veska-json-check %t/out.json
// CHECK:      union type either [('a', 'first', True), ('b', 'b_t', True)]
// CHECK-NEXT: union u either True
// CHECK-NEXT: union us[0] either True
// CHECK-NEXT: union us[1] either True
// CHECK-NEXT: union us either True
#include <core.p4>
#include <pna.p4>

@name("first") header a_t { bit<8> x; }
header b_t { bit<16> y; }
@name("either") header_union u_t { a_t a; b_t b; }
struct H { a_t a; u_t u; u_t[2] us; }
struct M { }

parser P(packet_in pkt, out H hdr, inout M m, in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.a);
        transition select(hdr.a.x) { 1: one; default: two; }
    }
    state one { pkt.extract(hdr.u.a); pkt.extract(hdr.us.next.a); transition accept; }
    state two { pkt.extract(hdr.u.b); transition accept; }
}

control C(inout H hdr, inout M m, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    apply { if (hdr.u.b.isValid()) { hdr.u.b.y = 3; } }
}

control D(packet_out pkt, inout H hdr, in M m, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.a); pkt.emit(hdr.u); }
}

PNA_NIC(P(), C(), D()) main;
