// REQUIRES: p4include, pna-backend
// A list assigned to a stack element makes the element valid, then writes
// its fields; a header written into a union member, or a member made valid,
// first makes the other members invalid. An index known only at run time
// that reads the stack (its fields, or the validity of an element) is read
// once, before, into a variable, so that each step acts on the element the
// statement picked.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s 2>&1 | FileCheck --allow-empty --check-prefix=QUIET %s
// QUIET-NOT: {{.}}
// RUN: %veska-json-check %t/out.json
// RUN: python3 -c "import json, sys; [print(p['op'], json.dumps(p['parameters'])) for a in json.load(open(sys.argv[1]))['actions'] for p in a['primitives']]" %t/out.json | FileCheck %s
// CHECK:      assign [{"type": "field", "value": ["scalars", "[[I:tmp[_0-9]*]]"]}, {{.*}}["s[0]", "a"]
// CHECK-NEXT: add_header {{.*}}"dereference_header_stack", "left": {"type": "header_stack", "value": "s"}, "right": {"type": "field", "value": ["scalars", "[[I]]"]}
// CHECK-NEXT: assign {{.*}}"dereference_header_stack", "left": {"type": "header_stack", "value": "s"}, "right": {"type": "field", "value": ["scalars", "[[I]]"]}}}, "right": 0}}}, {"type": "hexstr", "value": "0x01"}]
// CHECK-NEXT: assign {{.*}}"dereference_header_stack", "left": {"type": "header_stack", "value": "s"}, "right": {"type": "field", "value": ["scalars", "[[I]]"]}}}, "right": 1}}}, {"type": "hexstr", "value": "0x02"}]
// CHECK:      assign [{"type": "field", "value": ["scalars", "[[J:tmp[_0-9]*]]"]}, {{.*}}["s[0]", "$valid$"]
// CHECK-NEXT: add_header {{.*}}["scalars", "[[J]]"]
// CHECK:      assign [{"type": "field", "value": ["scalars", "[[K:tmp[_0-9]*]]"]}, {{.*}}["us[0].e", "a"]
// CHECK-NEXT: assign_header {{.*}}"dereference_union_stack", "left": {"type": "header_union_stack", "value": "us"}, "right": {"type": "field", "value": ["scalars", "[[K]]"]}
// CHECK-NEXT: remove_header {{.*}}"dereference_union_stack", "left": {"type": "header_union_stack", "value": "us"}, "right": {"type": "field", "value": ["scalars", "[[K]]"]}
// CHECK:      assign [{"type": "field", "value": ["scalars", "[[L:tmp[_0-9]*]]"]}, {{.*}}["us[1].f", "$valid$"]
// CHECK-NEXT: remove_header {{.*}}["scalars", "[[L]]"]
// CHECK-NEXT: add_header {{.*}}["scalars", "[[L]]"]
#include <core.p4>
#include <pna.p4>
header e_t { bit<8> a; bit<8> b; }
header f_t { bit<16> c; }
header_union u_t { e_t e; f_t f; }
struct H { e_t[2] s; e_t g; u_t[2] us; }
struct M { }
parser P(packet_in pkt, out H hdr, inout M meta, in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.s[0]); pkt.extract(hdr.s[1]);
        pkt.extract(hdr.g); pkt.extract(hdr.us[0].e); pkt.extract(hdr.us[1].f);
        transition accept;
    }
}
control C(inout H hdr, inout M meta, in pna_main_input_metadata_t istd, inout pna_main_output_metadata_t ostd) {
    apply {
        hdr.s[hdr.s[0].a & 1] = { 8w1, 8w2 };
        hdr.s[(bit<1>)hdr.s[0].isValid()] = { 8w3, 8w4 };
        hdr.us[hdr.us[0].e.a & 1].e = hdr.g;
        hdr.us[(bit<1>)hdr.us[1].f.isValid()].e.setValid();
    }
}
control D(packet_out pkt, inout H hdr, in M meta, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.s); pkt.emit(hdr.g); pkt.emit(hdr.us); }
}
PNA_NIC(P(), C(), D()) main;
