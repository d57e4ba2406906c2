// REQUIRES: p4include, pna-backend
// Out arguments are copied out in the order written, also when a default
// value is filled in for a parameter left out: the argument written last
// gives the field its value, with the default as with the value written.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna --Wdisable=ordering -o %t/out.json %s
// RUN: python3 %S/Inputs/print-ops.py %t/out.json | FileCheck %s
// CHECK:      A assign {{\[}}['h', 'a'], '0x01']
// CHECK-NEXT: A assign {{\[}}['h', 'b'], '0x01']
// CHECK-NOT:  A
#include <core.p4>
#include <pna.p4>
header h_t { bit<8> a; bit<8> b; }
struct headers_t { h_t h; }
struct meta_t { }
void f(out bit<8> a, out bit<8> b, in bit<8> c = 0) { a = 1 + c; b = 2 + c; }
parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}
control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    apply {
        f(b = hdr.h.a, a = hdr.h.a);
        f(b = hdr.h.b, a = hdr.h.b, c = 0);
    }
}
control D(packet_out pkt, inout headers_t hdr, in meta_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}
PNA_NIC(P(), C(), D()) main;
