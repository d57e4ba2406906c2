// REQUIRES: p4include, pna-backend
// A generic function whose result or local is a generic struct at its type
// parameter (Pair<T>), called from a generic control or parser, compiles:
// the function is copied for the instance's type arguments, and the copy's
// Pair<bit<8>> becomes a struct of its own.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s 2>&1 | FileCheck --allow-empty --check-prefix=QUIET %s
// QUIET-NOT: {{.}}
// RUN: %veska-json-check %t/out.json
// RUN: python3 %S/../backend/Inputs/print-ops.py %t/out.json | FileCheck %s
// The parser keeps the second of the pair made by second(); the control
// swaps a and b through the pair made by mk().
// CHECK:      P set {{\[}}['scalars', 'M.m'], ['h', 'b']]
// CHECK-NEXT: A assign {{\[}}['swap_p', 'x'], ['h', 'b']]
// CHECK-NEXT: A assign {{\[}}['swap_p', 'y'], ['h', 'a']]
// CHECK-NEXT: A assign {{\[}}['h', 'a'], ['h', 'b']]
// CHECK-NEXT: A assign {{\[}}['h', 'b'], ['swap_p', 'y']]
#include <core.p4>
#include <pna.p4>
header h_t { bit<8> a; bit<8> b; }
struct H { h_t h; }
struct M { bit<8> m; }
struct Pair<T> { T x; T y; }
Pair<T> mk<T>(in T a, in T b) { return { b, a }; }
T second<T>(in T a, in T b) { Pair<T> p = { a, b }; return p.y; }
parser Second<T>(in T a, in T b, out T r) {
    state start { r = second(a, b); transition accept; }
}
parser P(packet_in pkt, out H h, inout M m, in pna_main_parser_input_metadata_t istd) {
    Second<bit<8>>() pick;
    state start { pkt.extract(h.h); pick.apply(h.h.a, h.h.b, m.m); transition accept; }
}
control Swap<T>(inout T a, inout T b) {
    apply {
        Pair<T> p = mk(a, b);
        a = p.x;
        b = p.y;
    }
}
control C(inout H h, inout M m, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    Swap<bit<8>>() swap;
    apply { swap.apply(h.h.a, h.h.b); }
}
control D(packet_out pkt, inout H h, in M m, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(h.h); }
}
PNA_NIC(P(), C(), D()) main;
