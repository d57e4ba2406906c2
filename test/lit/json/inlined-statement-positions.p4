// REQUIRES: p4include, pna-backend
// The statements of a control inlined where it is applied twice, which reads
// and writes copies of its parameters, keep the places the program writes
// them at: each assignment's source_info is the statement, from its
// destination, not the "=" alone or a range running on to the parameter
// list or the apply call; a condition on a parameter stands at the "if",
// not at the parameter.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s 2> %t/err.txt
// RUN: test ! -s %t/err.txt
// RUN: %veska-json-check %t/out.json
// RUN: python3 %S/Inputs/source-positions.py %t/out.json | FileCheck %s
#include <core.p4>
#include <pna.p4>

header h_t { bit<8> a; bit<8> b; }
struct H { h_t h; }
struct M { bool f; bool g; }

parser P(packet_in pkt, out H hdr, inout M m, in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}

control Sub(inout bit<8> c, out bool f) {
    apply {
        if (c == 1) {
            c = 2;
        }
        f = c != 0;
        if (f) { c = 0; }
    }
}

control Swap(inout bit<8> a, inout bit<8> b, out bool g) {
    apply {
        g = true;
        bit<8> t = a;
        a = b;
        b = t;
    }
}

control C(inout H hdr, inout M m, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    Sub() s;
    Swap() w;
    apply {
        s.apply(hdr.h.a, m.f);
        s.apply(hdr.h.b, m.g);
        w.apply(hdr.h.a, hdr.h.b, m.g);
    }
}

control D(packet_out pkt, inout H hdr, in M m, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}

PNA_NIC(P(), C(), D()) main;

// CHECK:      conditional 26:12 c == 1
// CHECK-NEXT: conditional 30:12 f
// CHECK-NEXT: primitive assign 27:12 c = 2
// CHECK-NEXT: primitive assign 29:8 f = c != 0
// CHECK-NEXT: primitive assign 30:17 c = 0
// CHECK-NEXT: primitive assign 36:8 g = true
// CHECK-NEXT: primitive assign 37:8 bit<8> t = a
// CHECK-NEXT: primitive assign 38:8 a = b
// CHECK-NEXT: primitive assign 39:8 b = t
// CHECK-NEXT: primitive assign 48:8 s.apply(hdr.h.a, m.f)
// CHECK-NEXT: primitive assign 49:8 s.apply(hdr.h.b, m.g)
// CHECK-NOT:  {{.}}
