// REQUIRES: p4include
// A list assigned to a header inside a local struct, which reads the
// header itself, without optimisation: the header's setValid and the
// assignment shared the node of the header, and the split of the struct
// into its members rewrote that node once, for the setValid only; the
// assignment then named the struct, which was gone ("declaration not
// found").
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -O0 -o %t/O0.json %s 2>&1 | FileCheck --allow-empty --check-prefix=QUIET %s
// RUN: %qzm-pna -o %t/opt.json %s 2>&1 | FileCheck --allow-empty --check-prefix=QUIET %s
// QUIET-NOT: {{warning:|error:}}
// RUN: python3 %S/Inputs/print-ops.py %t/O0.json | FileCheck %s
// CHECK:      A add_header ['q_0_a']
// CHECK:      A add_header ['tmp']
// CHECK-NEXT: A assign {{\[}}['tmp', 'a0'], ['q_0_a', 'a1']]
// CHECK-NEXT: A assign {{\[}}['tmp', 'a1'], ['h', 'a1']]
// CHECK-NEXT: A assign_header ['q_0_a', 'tmp']
// CHECK-NEXT: A assign {{\[}}['h', 'a0'], ['q_0_a', 'a0']]
#include <core.p4>
#include <pna.p4>

header a_t { bit<8> a0; bit<8> a1; }
struct q_t { a_t a; bit<8> z; }
struct headers_t { a_t h; }
struct meta_t { }

parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}
control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    q_t q = { { 2, 240 }, 2 };
    apply {
        q.a = { q.a.a1, hdr.h.a1 };
        hdr.h.a0 = q.a.a0;
    }
}
control D(packet_out pkt, inout headers_t hdr, in meta_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}
PNA_NIC(P(), C(), D()) main;
