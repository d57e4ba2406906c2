// REQUIRES: p4include, pna-backend
// A list assigned to a stack element makes the element valid, then writes
// its fields: an index known only at run time that reads the stack (its
// fields, or the validity of an element) is read once, before, into a
// variable, so that each step writes the element the statement picked.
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
#include <core.p4>
#include <pna.p4>
header e_t { bit<8> a; bit<8> b; }
struct H { e_t[2] s; }
struct M { }
parser P(packet_in pkt, out H hdr, inout M meta, in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.s[0]); pkt.extract(hdr.s[1]); transition accept; }
}
control C(inout H hdr, inout M meta, in pna_main_input_metadata_t istd, inout pna_main_output_metadata_t ostd) {
    apply {
        hdr.s[hdr.s[0].a & 1] = { 8w1, 8w2 };
        hdr.s[(bit<1>)hdr.s[0].isValid()] = { 8w3, 8w4 };
    }
}
control D(packet_out pkt, inout H hdr, in M meta, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.s); }
}
PNA_NIC(P(), C(), D()) main;
