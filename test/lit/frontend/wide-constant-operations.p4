// REQUIRES: p4include
// A constant concatenation or slice wider than the compiler supports is
// reported quoting it as written: the concatenation read "1 ++ 0", its
// constants without their widths, and a slice lost its blanks and the case
// of its digits.
// RUN: %not %qzm-pna %s 2>&1 | FileCheck --implicit-check-not=error: %s
#include <core.p4>
#include <pna.p4>
header h_t { bit<16> a; }
struct H { h_t h; }
struct M { }
parser P(packet_in pkt, out H hdr, inout M m, in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}
control C(inout H hdr, inout M m, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    apply {
        hdr.h.a = (bit<16>)(2040w1 ++ 16w0);
// CHECK: wide-constant-operations.p4([[# @LINE-1]]): [--Werror=unsupported] error: 2040w1 ++ 16w0: Compiler only supports widths up to 2048
// CHECK-NEXT: {{^}}        hdr.h.a = (bit<16>)(2040w1 ++ 16w0);
// CHECK-NEXT: {{^                            \^{14}$}}
        hdr.h.a = (bit<16>)(8w3 ++ 2041w0x1F);
// CHECK: wide-constant-operations.p4([[# @LINE-1]]): [--Werror=unsupported] error: 8w3 ++ 2041w0x1F: Compiler only supports widths up to 2048
        hdr.h.a = (bit<16>)(16w0xAB[0 +: 3000]);
// CHECK: wide-constant-operations.p4([[# @LINE-1]]): [--Werror=unsupported] error: 16w0xAB[0 +: 3000]: Compiler only supports widths up to 2048
        hdr.h.a = (bit<16>)(8w0xAB[3000:0]);
// CHECK: wide-constant-operations.p4([[# @LINE-1]]): [--Werror=unsupported] error: 8w0xAB[3000:0]: Compiler only supports widths up to 2048
    }
}
control D(packet_out pkt, inout H hdr, in M m, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}
PNA_NIC(P(), C(), D()) main;
