// REQUIRES: p4include, pna-backend
// A warning told at the call that passes an invalid header names the header
// as the access in the callee writes it, also where that callee is a
// function that another one calls with its own parameter.
// RUN: %qzm-pna -o %t.json %s 2>&1 | FileCheck %s "--implicit-check-not=invalid-header] warning:"
#include <core.p4>
#include <pna.p4>
header h_t { bit<8> a; bit<8> b; }
struct H { h_t h; }
struct M { }
void setA(inout h_t y) { y.a = 1; }
void viaFunction(inout h_t x) { setA(x); }
parser P(packet_in pkt, out H hdr, inout M meta, in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}
control C(inout H hdr, inout M meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    apply {
        h_t l;
        viaFunction(l);
// CHECK: invalid-header-named-as-written.p4([[# @LINE - 1]]): [--Wwarn=invalid-header] warning: viaFunction(l): accessing a field of an invalid header y{{$}}
// CHECK-NEXT: viaFunction(l);
// CHECK: invalid-header-named-as-written.p4(11)
// CHECK-NEXT: void setA(inout h_t y) { y.a = 1; }
        hdr.h = l;
    }
}
control D(packet_out pkt, inout H hdr, in M meta, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr); }
}
PNA_NIC(P(), C(), D()) main;
