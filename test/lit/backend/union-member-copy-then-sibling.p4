// REQUIRES: p4include
// A header copied into a member of a union is valid there until another
// member is extracted or made valid. The parser removes the copied member
// after such an extract (it knew only of members extracted before), and
// copy propagation no longer reads the copy's source for the member after
// the sibling's extract or setValid: the member is invalid then, and so is
// the header copied from it.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s 2>&1 | FileCheck --allow-empty --check-prefix=QUIET %s
// QUIET-NOT: {{warning:|error:}}
// RUN: python3 %S/Inputs/print-ops.py %t/out.json | FileCheck %s
// CHECK:      P extract  ['c']
// CHECK-NEXT: P primitive assign_header ['u.uc', 'c']
// CHECK-NEXT: P extract  ['u.ub']
// CHECK-NEXT: P primitive remove_header ['u.uc']
// CHECK-NEXT: P primitive assign_header ['d', 'u.uc']
// CHECK:      A add_header ['u.ub']
// CHECK:      A assign_header ['e', 'u.uc']
#include <core.p4>
#include <pna.p4>

header b_t { bit<8> b; }
header c_t { bit<8> c; }
header_union u_t { b_t ub; c_t uc; }
struct headers_t { c_t c; u_t u; c_t d; c_t e; }
struct meta_t { }

parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.c);
        hdr.u.uc = hdr.c;
        pkt.extract(hdr.u.ub);
        hdr.d = hdr.u.uc;
        transition accept;
    }
}
control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    apply {
        hdr.u.uc = hdr.c;
        hdr.u.ub.setValid();
        hdr.u.ub.b = 1;
        hdr.e = hdr.u.uc;
    }
}
control D(packet_out pkt, inout headers_t hdr, in meta_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.u); pkt.emit(hdr.d); pkt.emit(hdr.e); }
}
PNA_NIC(P(), C(), D()) main;
