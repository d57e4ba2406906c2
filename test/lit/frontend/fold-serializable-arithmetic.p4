// REQUIRES: p4include, pna-backend
// A member of a serializable enum stands for its value under the operators
// of its underlying type, and folds (it was refused: "expected an integer
// value").
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s 2>&1 | FileCheck --allow-empty --check-prefix=QUIET %s
// QUIET-NOT: {{warning:|error:}}
// RUN: python3 %S/../backend/Inputs/print-ops.py %t/out.json | FileCheck %s
// CHECK:      A assign {{\[}}['h', 'a'], '0xf9']
// CHECK-NEXT: A assign {{\[}}['h', 'b'], '0x0e']
// CHECK-NEXT: A assign {{\[}}['h', 'c'], '0x07']
// CHECK-NEXT: A assign {{\[}}['h', 'd'], '0x0a']
// CHECK-NEXT: A assign {{\[}}['h', 'e'], '0xf8']
// CHECK-NEXT: A assign {{\[}}['h', 'f'], '0x0703']
#include <core.p4>
#include <pna.p4>
header h_t { bit<8> a; bit<8> b; bit<8> c; bit<8> d; bit<8> e; bit<16> f; }
struct H { h_t h; }
struct M { }
enum bit<8> F { X = 3, Y = 7 }
parser P(packet_in pkt, out H hdr, inout M m, in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}
control C(inout H hdr, inout M m, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    apply {
        hdr.h.a = (bit<8>)(-F.Y);
        hdr.h.b = F.Y << 1;
        hdr.h.c = (bit<8>)F.Y[3:0];
        hdr.h.d = F.X + F.Y;
        hdr.h.e = ~F.Y;
        hdr.h.f = F.Y ++ F.X;
    }
}
control D(packet_out pkt, inout H hdr, in M m, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}
PNA_NIC(P(), C(), D()) main;
