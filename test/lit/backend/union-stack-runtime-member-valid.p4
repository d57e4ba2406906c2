// REQUIRES: p4include, pna-backend
// A member of a union in a stack, at an element picked at run time, made
// valid (by setValid or by a header copied into it) makes the element's
// other members invalid: each is removed through the same run-time element
// (an "access_union_header" of it, by member position), as at a constant
// index.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s
// RUN: %veska-json-check %t/out.json
// RUN: python3 -c "import json, sys; [print(a['name'], *[p['op'] + ('(%%s)' %% p['parameters'][0]['value']['value']['right'] if p['op'].endswith('_header') and p['parameters'][0]['type'] == 'expression' else '') for p in a['primitives']]) for a in json.load(open(sys.argv[1]))['actions'] if a['primitives']]" %t/out.json | FileCheck %s
// CHECK: C.mark remove_header(1) add_header(0) assign
// CHECK: C.copy assign_header(1) remove_header(0)
#include <core.p4>
#include <pna.p4>
header i_t { bit<8> idx; }
header a_t { bit<8> x; }
header b_t { bit<16> z; }
header_union u_t { a_t a; b_t b; }
struct H { i_t i; b_t b1; u_t[2] us; }
struct M { }
parser P(packet_in pkt, out H hdr, inout M m, in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.i); pkt.extract(hdr.b1); pkt.extract(hdr.us[0].b); transition accept; }
}
control C(inout H hdr, inout M m, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    action mark(bit<1> k) { hdr.us[k].a.setValid(); hdr.us[k].a.x = 1; }
    action copy(bit<1> k) { hdr.us[k].b = hdr.b1; }
    table t { key = { hdr.i.idx : exact; } actions = { mark; copy; } }
    apply { t.apply(); }
}
control D(packet_out pkt, inout H hdr, in M m, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr); }
}
PNA_NIC(P(), C(), D()) main;
