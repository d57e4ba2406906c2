// REQUIRES: p4-parser, p4include
// A call in a for-in range bound is computed into a temporary before the
// loop; the range itself, a set, needs none. The loop then reaches the
// target's own refusal of loops, not an internal error.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %not %qzm-pna --top4 SideEffectOrdering --dump %t %s 2>&1 | FileCheck --check-prefix=DIAG %s
// RUN: cat %t/*SideEffectOrdering_1_DoSimplifyExpressions.p4 | FileCheck %s
#include <core.p4>
#include <pna.p4>
extern bit<8> f(in bit<8> v);
struct H { }
struct M { bit<8> m; }
parser P(packet_in pkt, out H hdr, inout M meta, in pna_main_parser_input_metadata_t istd) {
    state start { transition accept; }
}
control C(inout H hdr, inout M meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    apply { for (bit<8> v in f(meta.m) .. 4) { meta.m = v; } }
}
control D(packet_out pkt, inout H hdr, in M meta, in pna_main_output_metadata_t ostd) {
    apply { }
}
PNA_NIC(P(), C(), D()) main;
// DIAG-NOT: Compiler Bug
// DIAG: error: {{.*}}does not support loops
// DIAG-NOT: Compiler Bug
// CHECK: [[TMP:tmp[_0-9]*]] = f(meta.m);
// CHECK-NEXT: for ({{.*}}v{{.*}} in [[TMP]] .. 8w4)
