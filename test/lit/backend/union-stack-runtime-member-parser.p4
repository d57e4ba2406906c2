// REQUIRES: p4include, pna-backend
// In a parser state, a member of a union in a stack at an element picked at
// run time that becomes valid (setValid, a header or a lookahead copied into
// it) or invalid (setInvalid) leaves the element's other members invalid,
// as in a control: each other member that may be valid in some element is
// removed through the same run-time element. A whole union copied into such
// an element may make any of its members valid in any element, so a later
// extract into the stack's next element removes the other member from the
// element it filled.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -DSETVALID -o %t/setvalid.json %s
// RUN: %veska-json-check %t/setvalid.json
// RUN: python3 %S/Inputs/print-ops.py --expressions %t/setvalid.json | FileCheck --check-prefix=SETVALID %s
// SETVALID:      P primitive add_header ['access_union_header(dereference_union_stack(us, [[IDX:.*]]), 1)']
// SETVALID-NEXT: P primitive remove_header ['access_union_header(dereference_union_stack(us, [[IDX]]), 0)']
// SETVALID-NOT:  remove_header
// RUN: %qzm-pna -DCOPY -o %t/copy.json %s
// RUN: %veska-json-check %t/copy.json
// RUN: python3 %S/Inputs/print-ops.py --expressions %t/copy.json | FileCheck --check-prefix=COPY %s
// COPY:      P primitive assign_header ['access_union_header(dereference_union_stack(us, [[IDX:.*]]), 1)', 'u.b']
// COPY-NEXT: P primitive remove_header ['access_union_header(dereference_union_stack(us, [[IDX]]), 0)']
// COPY-NOT:  remove_header
// RUN: %qzm-pna -DLOOKAHEAD -o %t/lookahead.json %s
// RUN: %veska-json-check %t/lookahead.json
// RUN: python3 %S/Inputs/print-ops.py --expressions %t/lookahead.json | FileCheck --check-prefix=LOOKAHEAD %s
// LOOKAHEAD:      P primitive add_header ['access_union_header(dereference_union_stack(us, [[IDX:.*]]), 0)']
// LOOKAHEAD-NEXT: P primitive remove_header ['access_union_header(dereference_union_stack(us, [[IDX]]), 1)']
// LOOKAHEAD-NOT:  remove_header
// RUN: %qzm-pna -DINVALID -o %t/invalid.json %s
// RUN: %veska-json-check %t/invalid.json
// RUN: python3 %S/Inputs/print-ops.py --expressions %t/invalid.json | FileCheck --check-prefix=INVALID %s
// INVALID:      P primitive remove_header ['access_union_header(dereference_union_stack(us, [[IDX:.*]]), 0)']
// INVALID-NEXT: P primitive remove_header ['access_union_header(dereference_union_stack(us, [[IDX]]), 1)']
// INVALID-NOT:  remove_header
// RUN: %qzm-pna -DWHOLE -o %t/whole.json %s
// RUN: %veska-json-check %t/whole.json
// RUN: python3 %S/Inputs/print-ops.py --expressions %t/whole.json | FileCheck --check-prefix=WHOLE %s
// WHOLE:      P primitive assign_union ['dereference_union_stack(us, [[IDX:.*]])', 'u']
// WHOLE-NEXT: P extract  {{\[\['us', 'a'\]\]}}
// WHOLE-NEXT: P primitive remove_header ['access_union_header(dereference_union_stack(us, last_stack_index(us)), 1)']
// WHOLE-NOT:  remove_header
// Nothing of the stack may be valid: nothing to remove.
// RUN: %qzm-pna -DNONE -o %t/none.json %s
// RUN: python3 %S/Inputs/print-ops.py --expressions %t/none.json | FileCheck --check-prefix=NONE %s
// NONE:     P primitive add_header ['access_union_header(dereference_union_stack(us, [[IDX:.*]]), 1)']
// NONE-NOT: remove_header
#include <core.p4>
#include <pna.p4>
header i_t { bit<8> idx; }
header a_t { bit<8> x; }
header b_t { bit<16> z; }
header_union u_t { a_t a; b_t b; }
struct headers_t { i_t i; u_t u; u_t[2] us; }
struct meta_t { bit<1> i; }
parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.i);
        meta.i = hdr.i.idx[0:0];
#if defined(SETVALID)
        pkt.extract(hdr.us.next.a);
        hdr.us[meta.i].b.setValid();
#elif defined(COPY)
        pkt.extract(hdr.us.next.a);
        pkt.extract(hdr.u.b);
        hdr.us[meta.i].b = hdr.u.b;
#elif defined(LOOKAHEAD)
        pkt.extract(hdr.us.next.b);
        hdr.us[meta.i].a = pkt.lookahead<a_t>();
#elif defined(INVALID)
        pkt.extract(hdr.us.next.b);
        hdr.us[meta.i].a.setInvalid();
#elif defined(WHOLE)
        pkt.extract(hdr.u.b);
        hdr.us[meta.i] = hdr.u;
        pkt.extract(hdr.us.next.a);
#else
        hdr.us[meta.i].b.setValid();
#endif
        transition accept;
    }
}
control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    apply { }
}
control D(packet_out pkt, inout headers_t hdr, in meta_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr); }
}
PNA_NIC(P(), C(), D()) main;
