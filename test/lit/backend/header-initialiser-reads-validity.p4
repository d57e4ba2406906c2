// REQUIRES: p4include, pna-backend
// A list assigned to a header makes it valid, but its value is computed
// first: one that asks whether that header, its union or another member of
// the union is valid sees the validity of before, and one that reads a field
// of another member of the union reads it while that member is valid. Such a
// value is computed into a header of the compiler's, which is then copied. A
// value that asks about another header needs none.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s 2>&1 | FileCheck --allow-empty --check-prefix=QUIET %s
// QUIET-NOT: {{.}}
// RUN: %veska-json-check %t/out.json
// RUN: python3 %S/Inputs/print-ops.py %t/out.json | FileCheck %s
// RUN: python3 %S/Inputs/assignments.py %t/out.json | FileCheck --check-prefix=VALUE %s
// RUN: %qzm-pna -DSIBLING -o %t/sibling.json %s 2>&1 | FileCheck --allow-empty --check-prefix=QUIET %s
// RUN: python3 %S/Inputs/print-ops.py %t/sibling.json | FileCheck --check-prefix=SIB %s
// RUN: python3 %S/Inputs/assignments.py %t/sibling.json | FileCheck --check-prefix=SIBVALUE %s
#include <core.p4>
#include <pna.p4>
header h_t { bit<8> f; }
header_union u_t { h_t a; h_t b; }
struct headers_t { h_t h; u_t u; h_t g; h_t k; }
struct metadata_t { }
parser P(packet_in pkt, out headers_t hdr, inout metadata_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.k); pkt.extract(hdr.u.a); transition accept; }
}
control C(inout headers_t hdr, inout metadata_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    apply {
// CHECK:      A add_header ['[[H:tmp[_0-9]*]]']
// CHECK-NEXT: A assign {{\[}}['[[H]]', 'f'], '?']
// CHECK-NEXT: A assign_header ['h', '[[H]]']
// VALUE:      [[H:tmp[_0-9]*]].f = (((d2b h.$valid$) ? 1 : 0) & 255)
        hdr.h = { (bit<8>)(bit<1>)hdr.h.isValid() };
// CHECK-NEXT: A add_header ['[[U:tmp[_0-9]*]]']
// CHECK-NEXT: A assign {{\[}}['[[U]]', 'f'], '?']
// CHECK-NEXT: A assign_header ['u.a', '[[U]]']
// CHECK-NEXT: A remove_header ['u.b']
// VALUE-NEXT: [[U:tmp[_0-9]*]].f = (((d2b u.b.$valid$) ? 1 : 0) & 255)
        hdr.u.a = { (bit<8>)(bit<1>)hdr.u.b.isValid() };
// CHECK-NEXT: A add_header ['g']
// CHECK-NEXT: A assign {{\[}}['g', 'f'], '?']
// VALUE-NEXT: g.f = (((d2b k.$valid$) ? 1 : 0) & 255)
        hdr.g = { (bit<8>)(bit<1>)hdr.k.isValid() };
// SIB:      A add_header ['[[S:tmp[_0-9]*]]']
// SIB-NEXT: A assign {{\[}}['[[S]]', 'f'], '?']
// SIB-NEXT: A assign_header ['u.b', '[[S]]']
// SIB-NEXT: A remove_header ['u.a']
// SIBVALUE: [[S:tmp[_0-9]*]].f = ((u.a.f + 1) & 255)
#ifdef SIBLING
        if (hdr.u.a.isValid()) {
            hdr.u.b = { hdr.u.a.f + 1 };
        }
#endif
    }
}
control D(packet_out pkt, inout headers_t hdr, in metadata_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); pkt.emit(hdr.u); pkt.emit(hdr.g); }
}
PNA_NIC(P(), C(), D()) main;
