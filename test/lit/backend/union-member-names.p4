// REQUIRES: p4include, pna-backend
// A header of the program that has the name of a header union's member
// keeps its own type: the union's members are the instances "u.a" and
// "u.b", and the member's copy under its bare name gives the name up to a
// real instance, whether that comes before the union or after it.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s 2> %t/err.txt
// RUN: test ! -s %t/err.txt
// RUN: python3 -c "import json, sys; d = json.load(open(sys.argv[1])); [print(h['name'], h['header_type']) for h in d['headers'] if not h['metadata']]; [print('field', p['parameters'][0]['value']) for a in d['actions'] for p in a['primitives'] if p['op'] == 'assign']" %t/out.json | FileCheck %s
// CHECK:      a a_t
// CHECK-NEXT: b a_t
// CHECK-NEXT: u.a a_t
// CHECK-NEXT: u.b b_t
// CHECK-NEXT: field ['b', 'x']
#include <core.p4>
#include <pna.p4>

header a_t { bit<8> x; }
header b_t { bit<16> y; }
header_union u_t { a_t a; b_t b; }
struct H { a_t a; u_t u; a_t b; }
struct M { }

parser P(packet_in pkt, out H hdr, inout M m, in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.a);
        transition select(hdr.a.x) { 1: one; default: two; }
    }
    state one { pkt.extract(hdr.u.a); transition accept; }
    state two { pkt.extract(hdr.u.b); pkt.extract(hdr.b); transition accept; }
}

control C(inout H hdr, inout M m, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    apply { if (hdr.b.isValid()) { hdr.b.x = 3; } }
}

control D(packet_out pkt, inout H hdr, in M m, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.a); pkt.emit(hdr.u); pkt.emit(hdr.b); }
}

PNA_NIC(P(), C(), D()) main;
