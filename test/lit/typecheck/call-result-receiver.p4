// REQUIRES: p4-parser, p4include
// A function or method that returns an extern object gives no named
// instance: a method called on its result is refused at the call the program
// wrote, not at a variable the compiler would make for it (the directory is
// stripped from the message: the checkout's path may hold any word).
// RUN: %not %qzm-pna -o %t.json %s 2>&1 | sed 's|^[^ ]*/||' | FileCheck %s --implicit-check-not=tmp
#include <core.p4>
#include <pna.p4>
extern X { X(); bit<8> f(); }
extern X mk(in bit<8> a);
struct H { }
struct M { bit<8> m; }
parser P(packet_in pkt, out H hdr, inout M meta, in pna_main_parser_input_metadata_t istd) {
    state start { transition accept; } }
control C(inout H hdr, inout M meta, in pna_main_input_metadata_t istd, inout pna_main_output_metadata_t ostd) {
    apply {
        meta.m = mk(1).f();
// CHECK: call-result-receiver.p4([[# @LINE-1]]): [--Werror=type-error] error: a method can only be called on a named instance, not on this expression
// CHECK-NEXT: {{^        meta.m = mk\(1\).f\(\);$}}
// CHECK-NEXT: {{^                 \^\^\^\^\^$}}
    }
}
control D(packet_out pkt, inout H hdr, in M meta, in pna_main_output_metadata_t ostd) { apply {  } }
PNA_NIC(P(), C(), D()) main;
