// REQUIRES: p4include, pna-backend
// A generic control or parser that declares variables of generic struct and
// header types at its own type parameter (Pair<T>, Hd<T>[2]) compiles once
// it is specialised: the copy's types are specialised in turn, and the
// def-use analysis of the generic original sees the fields of Pair<T>, so the
// initialisation of its local is not taken for dead. The size methods know
// the width of such a type at its type arguments.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s 2>&1 | FileCheck --allow-empty --check-prefix=QUIET %s
// QUIET-NOT: {{.}}
// RUN: %veska-json-check %t/out.json
// RUN: python3 %S/../backend/Inputs/print-ops.py %t/out.json | FileCheck %s
// The parser's copy of Pair<bit<8>> (propagated away), the swap through a
// Pair<bit<8>>, the stack of Hd<bit<8>> and the size of Pair<bit<8>>.
// CHECK:      P set {{\[}}['scalars', 'M.m'], ['h', 'b']]
// CHECK-NEXT: A assign {{\[}}['swap_p', 'x'], ['h', 'b']]
// CHECK-NEXT: A assign {{\[}}['swap_p', 'y'], ['h', 'a']]
// CHECK-NEXT: A assign {{\[}}['h', 'a'], ['h', 'b']]
// CHECK-NEXT: A assign {{\[}}['h', 'b'], ['swap_p', 'y']]
// CHECK-NEXT: A add_header ['keep_st[0]']
// CHECK-NEXT: A assign {{\[}}['keep_st[0]', 'f'], ['h', 'c']]
// CHECK-NEXT: A assign {{\[}}['h', 'd'], '0x10']
#include <core.p4>
#include <pna.p4>
header h_t { bit<8> a; bit<8> b; bit<8> c; bit<8> d; }
struct H { h_t h; }
struct M { bit<8> m; }
struct Pair<T> { T x; T y; }
header Hd<T> { T f; }
parser Copy<T>(in T v, out T r) {
    Pair<T> p;
    state start { p = { v, v }; r = p.y; transition accept; }
}
parser P(packet_in pkt, out H h, inout M m, in pna_main_parser_input_metadata_t istd) {
    Copy<bit<8>>() copy;
    state start { pkt.extract(h.h); copy.apply(h.h.b, m.m); transition accept; }
}
control Swap<T>(inout T a, inout T b) {
    apply {
        Pair<T> p = { b, a };
        a = p.x;
        b = p.y;
    }
}
control Keep<T>(inout T a) {
    apply { Hd<T>[2] st; st[0].setValid(); st[0].f = a; a = st[0].f; }
}
control C(inout H h, inout M m, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    Swap<bit<8>>() swap;
    Keep<bit<8>>() keep;
    apply {
        swap.apply(h.h.a, h.h.b);
        keep.apply(h.h.c);
        Pair<bit<8>> q = { h.h.a, m.m };
        h.h.d = (bit<8>) q.minSizeInBits();
    }
}
control D(packet_out pkt, inout H h, in M m, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(h.h); }
}
PNA_NIC(P(), C(), D()) main;
