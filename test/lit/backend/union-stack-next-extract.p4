// An extract into a member of a union stack's next element makes it the one
// valid member of the element it fills, which only the fill index names: a
// member that may be valid there is removed from the last filled element,
// by its index. An element filled by a constant index before kept both
// members valid, and the deparser emitted both.
// The validity of a member of a union stack's last element has no name on
// the target: it is refused, not written as a header the loader refuses.
// REQUIRES: p4include
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s 2>&1 | FileCheck --allow-empty --check-prefix=QUIET %s
// QUIET-NOT: {{warning|error|Bug}}
// RUN: %veska-json-check %t/out.json
// RUN: python3 %S/Inputs/print-ops.py %t/out.json | FileCheck %s
// CHECK:      P extract  ['s[0].b']
// CHECK-NEXT: P extract  {{\[}}['s', 'a']]
// CHECK-NEXT: P primitive remove_header ['?']
// CHECK-NEXT: P extract  {{\[}}['s', 'b']]
// CHECK-NEXT: P primitive remove_header ['?']
// CHECK-NEXT: P extract  {{\[}}['t', 'a']]
// CHECK-NOT:  P primitive
// RUN: python3 -c "import json, sys; print(json.dumps(json.load(open(sys.argv[1]))['parsers'][0]['parse_states'][0]['parser_ops'][2]['parameters'][0]['parameters'][0]))" %t/out.json | FileCheck --check-prefix=INDEX %s
// INDEX: "op": "access_union_header", "left": {"type": "expression", "value": {"op": "dereference_union_stack", "left": {"type": "header_union_stack", "value": "s"}, "right": {"type": "expression", "value": {"op": "last_stack_index", "left": null, "right": {"type": "header_union_stack", "value": "s"}}}}}, "right": 1
// RUN: %not %qzm-pna -DLAST %s 2>&1 | FileCheck --check-prefix=LAST %s
// LAST: union-stack-next-extract.p4([[# @LINE+16]]): [--Werror=target-error] error: hdr.s.last.a.isValid(): the validity of a member of the "last" element of a header union stack is not supported on this target; only its fields can be read
#include <core.p4>
#include <pna.p4>
header a_t { bit<8> x; }
header b_t { bit<16> y; }
header_union u_t { a_t a; b_t b; }
struct headers_t { u_t[2] s; u_t[2] t; }
struct metadata_t { }
parser P(packet_in pkt, out headers_t hdr, inout metadata_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.s[0].b);
        pkt.extract(hdr.s.next.a);
        pkt.extract(hdr.s.next.b);
        pkt.extract(hdr.t.next.a);
#ifdef LAST
        transition select(hdr.s.last.a.isValid()) { true: accept; default: reject; }
#else
        transition accept;
#endif
    }
}
control C(inout headers_t hdr, inout metadata_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    apply { }
}
control D(packet_out pkt, inout headers_t hdr, in metadata_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.s); pkt.emit(hdr.t); }
}
PNA_NIC(P(), C(), D()) main;
