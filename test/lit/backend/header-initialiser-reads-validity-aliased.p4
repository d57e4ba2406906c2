// REQUIRES: p4include, pna-backend
// A list assigned to a header is computed before the header is made valid,
// also where the value asks about a stack element that may be that header
// (one of the two picked at run time), and where the header is a member of
// a struct the list is assigned to: the value is computed into a header of
// the compiler's, and the destination is not made valid before it.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s 2>&1 | FileCheck --allow-empty --check-prefix=QUIET %s
// QUIET-NOT: {{.}}
// RUN: %veska-json-check %t/out.json
// RUN: python3 %S/Inputs/print-ops.py %t/out.json | FileCheck %s
// RUN: python3 %S/Inputs/assignments.py %t/out.json | FileCheck --check-prefix=VALUE %s
#include <core.p4>
#include <pna.p4>
header h_t { bit<8> f; }
struct pair_t { h_t p; h_t q; }
struct headers_t { h_t k; h_t[2] s; h_t g; }
struct metadata_t { bit<1> i; }
parser P(packet_in pkt, out headers_t hdr, inout metadata_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.k); transition accept; }
}
control C(inout headers_t hdr, inout metadata_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    pair_t st;
    apply {
// CHECK:      A assign {{\[}}['scalars', 'metadata_t.i'], '?']
        meta.i = hdr.k.f[0:0];
// CHECK-NEXT: A add_header ['[[A:tmp[_0-9]*]]']
// CHECK-NEXT: A assign {{\[}}['[[A]]', 'f'], '?']
// CHECK-NEXT: A assign_header ['s[1]', '[[A]]']
// VALUE:      [[A:tmp[_0-9]*]].f = (((valid s[(k.f & 1)]) ? 1 : 0) & 255)
        hdr.s[1] = { (bit<8>)(bit<1>)hdr.s[meta.i].isValid() };
// CHECK-NEXT: A add_header ['[[B:tmp[_0-9]*]]']
// CHECK-NEXT: A assign {{\[}}['[[B]]', 'f'], '?']
// CHECK-NEXT: A assign_header ['?', '[[B]]']
// VALUE-NEXT: [[B:tmp[_0-9]*]].f = (((d2b s[0].$valid$) ? 1 : 0) & 255)
        hdr.s[meta.i] = { (bit<8>)(bit<1>)hdr.s[0].isValid() };
// CHECK-NEXT: A add_header ['[[P:tmp[_0-9]*]]_p']
// CHECK-NEXT: A add_header ['[[P]]_q']
// CHECK-NEXT: A assign {{\[}}['[[P]]_p', 'f'], '?']
// CHECK-NEXT: A assign {{\[}}['[[P]]_q', 'f'], '0x02']
// CHECK-NEXT: A assign_header ['st_0_p', '[[P]]_p']
// CHECK-NEXT: A assign_header ['st_0_q', '[[P]]_q']
// VALUE-NEXT: [[P:tmp[_0-9]*]]_p.f = (((d2b st_0_p.$valid$) ? 1 : 0) & 255)
        st = { { (bit<8>)(bit<1>)st.p.isValid() }, { 8w2 } };
        hdr.g = st.p;
    }
}
control D(packet_out pkt, inout headers_t hdr, in metadata_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.k); pkt.emit(hdr.s); pkt.emit(hdr.g); }
}
PNA_NIC(P(), C(), D()) main;
