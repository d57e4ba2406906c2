// REQUIRES: p4include, pna-backend
// A variable-length value lives only in a header on this target. When a
// struct holding one is split into variables, or its value moved into a
// temporary, the refusal points at the program's declaration and at the
// use of its value, not nowhere, and names no variable of the compiler's.
// RUN: %not %qzm-pna -o %t.json %s 2>&1 | FileCheck --implicit-check-not=error: %s
// CHECK: varbit-local-positions.p4([[# @LINE + 20]]): [--Werror=unsupported] error: VESKA does not support a variable-length value outside a header
// CHECK-NEXT: d1.pack(x);
// CHECK: varbit-local-positions.p4([[# @LINE + 16]]): [--Werror=unsupported] error: VESKA does not support a variable-length value outside a header
// CHECK-NEXT: dg_t x;
#include <core.p4>
#include <pna.p4>
header h_t { bit<8> f; }
struct H { h_t h; }
struct M { bit<8> a; }
struct in_t { bit<4> x; bit<4> y; }
struct dg_t { bit<8> a; in_t i; varbit<32> vb; }
parser P(packet_in pkt, out H hdr, inout M m, in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}
control C(inout H hdr, inout M m, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    Digest<dg_t>() d1;
    apply {
        dg_t x;
        x.a = hdr.h.f;
        d1.pack(x);
    }
}
control D(packet_out pkt, inout H hdr, in M m, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}
PNA_NIC(P(), C(), D()) main;
