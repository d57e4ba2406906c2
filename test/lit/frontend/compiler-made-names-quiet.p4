// REQUIRES: p4include
// A name the compiler made draws no message: the result variable of an
// inlined function whose every path returns is not "maybe uninitialized".
// RUN: %qzm-pna %s 2>&1 | FileCheck --allow-empty %s --implicit-check-not=warning: --implicit-check-not=info:
// CHECK-NOT: retval
#include <core.p4>
#include <pna.p4>
bit<8> sw(in bit<8> v) {
    switch (v) {
        1: { return 10; }
        2: { return 20; }
    }
    return 30;
}
struct H { }
struct M { bit<8> m; }
parser P(packet_in pkt, out H hdr, inout M meta, in pna_main_parser_input_metadata_t istd) {
    state start { transition accept; }
}
control C(inout H hdr, inout M meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    apply {
        meta.m = sw(meta.m);
    }
}
control D(packet_out pkt, inout H hdr, in M meta, in pna_main_output_metadata_t ostd) {
    apply { }
}
PNA_NIC(P(), C(), D()) main;
