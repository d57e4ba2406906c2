// REQUIRES: p4include
// A width over the compiler's limit is reported once where a type is
// written, and a literal typed by inference from it (meta.x + 1, a
// comparison, an argument) draws no error of its own: the implicit cast made
// for the literal reported the same error again, without a position. A cast
// of a constant to a typedef of the wide type is reported at the typedef, and
// a wide type the compiler makes (a concatenation) where it is made.
// RUN: %not %qzm-pna %s 2>&1 | FileCheck %s --implicit-check-not=error:
#include <core.p4>
#include <pna.p4>
typedef bit<4096> T;
// CHECK: wide-width-inferred.p4([[# @LINE-1]]): [--Werror=unsupported] error: bit<4096>: Compiler only supports widths up to 2048
struct H { }
struct M { bit<4096> x; bool b; }
// CHECK: wide-width-inferred.p4([[# @LINE-1]]): [--Werror=unsupported] error: bit<4096>: Compiler only supports widths up to 2048
parser P(packet_in pkt, out H hdr, inout M meta, in pna_main_parser_input_metadata_t istd) {
    state start { transition accept; }
}
control C(inout H hdr, inout M meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    action a(bit<4096> v) { meta.x = v; }
// CHECK: wide-width-inferred.p4([[# @LINE-1]]): [--Werror=unsupported] error: bit<4096>: Compiler only supports widths up to 2048
    apply {
        meta.x = meta.x + 1;
        meta.x = 1 - meta.x;
        meta.x = meta.x & 1;
        meta.x = meta.x |+| 1;
        meta.x = meta.x * 3;
        meta.x = meta.x + (1 + 2);
        meta.x += 1;
        meta.x = 7;
        meta.b = meta.x == 1;
        meta.b = meta.x + 1 < 5;
        meta.b = meta.x == (T)5;
        meta.x = (T)5 + meta.x;
        a(3);
        bit<2048> p = 1;
        meta.b = (p ++ p) + 1 == 0;
// CHECK: wide-width-inferred.p4([[# @LINE-1]]): [--Werror=unsupported] error: bit<4096>: Compiler only supports widths up to 2048
    }
}
control D(packet_out pkt, inout H hdr, in M meta, in pna_main_output_metadata_t ostd) {
    apply { }
}
PNA_NIC(P(), C(), D()) main;
