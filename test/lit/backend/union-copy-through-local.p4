// REQUIRES: p4include, pna-backend
// A header union copied whole keeps the validity of each member as the
// source has it, also through a local union or after a member of the source
// was written: the copy is one union copy, which copy propagation cannot
// break into member copies that would each remove the other members.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s 2>&1 | FileCheck --allow-empty --check-prefix=QUIET %s
// QUIET-NOT: {{.}}
// RUN: %veska-json-check %t/out.json
// RUN: python3 %S/Inputs/print-ops.py %t/out.json | FileCheck %s
// RUN: %qzm-pna -O0 -o %t/o0.json %s
// RUN: python3 %S/Inputs/print-ops.py %t/o0.json | FileCheck %s
// CHECK:      P extract  ['u.a']
// CHECK-NEXT: A assign_union ['u2', 'u']
// CHECK-NEXT: A assign_header ['u3.a', 'u.a']
// CHECK-NEXT: A remove_header ['u3.b']
// CHECK-NEXT: A assign_union ['u', 'u3']
// CHECK-NOT:  remove_header
#include <core.p4>
#include <pna.p4>
header a_t { bit<8> x; }
header b_t { bit<16> z; }
header_union u_t { a_t a; b_t b; }
struct H { u_t u; u_t u2; u_t u3; }
struct M { }
parser P(packet_in pkt, out H hdr, inout M m, in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.u.a); transition accept; }
}
control C(inout H hdr, inout M m, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    apply {
        u_t t = hdr.u;
        hdr.u2 = t;
        hdr.u3.a = hdr.u.a;
        hdr.u = hdr.u3;
    }
}
control D(packet_out pkt, inout H hdr, in M m, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr); }
}
PNA_NIC(P(), C(), D()) main;
