// REQUIRES: p4include
// The substitution log names each binding once, with the argument's value,
// under the heading of the one list it comes from.
// RUN: %qzm-pna -T substituteParameters:1 %s 2>&1 | FileCheck %s
// CHECK:      Will substitute paramList:
// CHECK-NEXT: <Parameter>({{[0-9]+}}) v/{{[0-9]+}}=><Argument>({{[0-9]+}}) {{.+}}
// CHECK-NEXT: Empty substitution
// CHECK:      Will substitute parametersByName:
// CHECK-NEXT: <Parameter>({{[0-9]+}}) meta/{{[0-9]+}}=><Argument>({{[0-9]+}}) {{.+}}
#include <core.p4>
#include <pna.p4>
struct H { }
struct M { bit<8> m; }
control I(inout M meta)(bit<8> v) { apply { meta.m = v; } }
parser P(packet_in pkt, out H hdr, inout M meta, in pna_main_parser_input_metadata_t istd) {
    state start { transition accept; }
}
control C(inout H hdr, inout M meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    I(1) i;
    apply { i.apply(meta); }
}
control D(packet_out pkt, inout H hdr, in M meta, in pna_main_output_metadata_t ostd) {
    apply { }
}
PNA_NIC(P(), C(), D()) main;
