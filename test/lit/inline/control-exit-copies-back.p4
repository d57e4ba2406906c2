// REQUIRES: p4include, pna-backend
// A control applied twice with other arguments works on copies of them,
// which it copies back before an exit in its body too: the exit ends the
// callee as well as the caller.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s 2>&1 | FileCheck --allow-empty --check-prefix=QUIET %s
// QUIET-NOT: {{warning:|error:}}
// RUN: python3 %S/../backend/Inputs/print-ops.py %t/out.json | FileCheck %s
// CHECK:      A assign {{\[}}['scalars{{[_0-9]*}}', 'M.x'], '0x05']
// CHECK-NEXT: A exit []
// CHECK-NEXT: A assign {{\[}}['scalars{{[_0-9]*}}', 'M.y'], '0x05']
// CHECK-NEXT: A exit []
#include <core.p4>
#include <pna.p4>
header h_t { bit<8> a; bit<8> b; }
struct H { h_t h; }
struct M { bit<8> x; bit<8> y; bit<8> z; }
parser P(packet_in pkt, out H hdr, inout M m, in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}
control Sub(inout bit<8> v) { apply { v = 5; exit; } }
control C(inout H hdr, inout M m, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    Sub() s;
    apply {
        if (m.z == 1) { s.apply(m.x); } else if (m.z == 2) { s.apply(m.y); }
    }
}
control D(packet_out pkt, inout H hdr, in M m, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}
PNA_NIC(P(), C(), D()) main;
