// REQUIRES: p4include, pna-backend
// An exit in an action or control copies its inout arguments back first,
// a slice of a field among them (here e[11:4] and e[15:8]): the field is
// written before each exit. Where the arguments of such a call must be
// evaluated apart (a side effect in one, a table applied in one), their
// copy back would follow the call, past the exit: that is refused at the
// call.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s 2>&1 | FileCheck --allow-empty --check-prefix=QUIET %s
// QUIET-NOT: {{.}}
// RUN: python3 %S/../backend/Inputs/print-ops.py %t/out.json | FileCheck %s
// CHECK:      A assign {{\[}}['scalars', 'x_0'], '?']
// CHECK:      A assign {{\[}}['h', 'e'], '?']
// CHECK-NEXT: A exit []
// CHECK-NEXT: A assign {{\[}}['h', 'e'], '?']
// CHECK-NEXT: A assign {{\[}}['h', 'e'], '?']
// CHECK-NEXT: A exit []
// RUN: %not %qzm-pna -DSIDE_EFFECT -o %t/side.json %s 2>&1 | FileCheck --check-prefix=SIDE %s
// SIDE: exit-copies-back-slices.p4([[# @LINE+31]]): [--Werror=unsupported] error: set(h.h.u8, inc(h.h.u8)): an exit in set would skip copying back the arguments of this call, which are evaluated apart for their side effects or overlap; compute them into variables before the call
// RUN: %not %qzm-pna -DTABLE -o %t/table.json %s 2>&1 | FileCheck --check-prefix=TABLE %s
// TABLE: exit-copies-back-slices.p4([[# @LINE+31]]): [--Werror=unsupported] error: set(h.h.u8, t.apply().hit ? 8w1 : 8w2): an exit in set would skip copying back
// RUN: test ! -e %t/side.json && test ! -e %t/table.json
#include <core.p4>
#include <pna.p4>
header h_t { bit<16> e; bit<8> u8; }
struct H { h_t h; }
struct M { }
parser P(packet_in pkt, out H h, inout M m, in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(h.h); transition accept; }
}
control Sub(inout bit<8> x) {
    apply { x[3:0] = x[7:4] + 1; x = x + 1; exit; }
}
#if defined(SIDE_EFFECT) || defined(TABLE)
bit<8> inc(inout bit<8> v) { v = v + 1; return v; }
#endif
control C(inout H h, inout M m, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    action bump(inout bit<8> x) { x[1:0] = 2; x = x + 1; exit; }
#if defined(SIDE_EFFECT) || defined(TABLE)
    action set(inout bit<8> x, in bit<8> y) { x = y + 5; exit; }
    table t { key = { h.h.u8 : exact; } actions = { NoAction; } }
#endif
    Sub() sub;
    apply {
        if (h.h.u8 == 0) {
            bump(h.h.e[11:4]);
        }
#if defined(SIDE_EFFECT)
        set(h.h.u8, inc(h.h.u8));
#elif defined(TABLE)
        set(h.h.u8, t.apply().hit ? 8w1 : 8w2);
#endif
        sub.apply(h.h.e[15:8]);
        h.h.u8 = 5;
    }
}
control D(packet_out pkt, inout H h, in M m, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(h.h); }
}
PNA_NIC(P(), C(), D()) main;
