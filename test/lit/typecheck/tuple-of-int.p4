// REQUIRES: p4include
// An `int` has no width: a constant may be a tuple holding one, but a
// variable, a struct field or a parameter with a direction holds a value of
// its type, so a tuple with an `int` at any depth is a type error there, as
// a plain `int` is. Later passes met the component without a width.
// RUN: %not %qzm-pna %s 2>&1 | FileCheck %s --implicit-check-not="error:"
// RUN: %qzm-pna -DFINE -o %t.json %s 2>&1 | FileCheck --check-prefix=FINE --allow-empty %s
// FINE-NOT: {{warning|error}}
#include <core.p4>
#include <pna.p4>

const tuple<int, bit<8>> K = { 5, 8w1 };
#ifndef FINE
struct S { tuple<bool, tuple<int>> t; }
// CHECK-DAG: tuple-of-int.p4([[# @LINE-1]]): [--Werror=type-error] error: Field 't' of 'struct S' cannot have type 'tuple<bool, tuple<int>>'
// CHECK-DAG: error: Error while analyzing struct S
bit<8> g(in tuple<int> t) { return (bit<8>)t[0]; }
// CHECK-DAG: tuple-of-int.p4([[# @LINE-1]]): [--Werror=type-error] error: t: parameter cannot have type tuple<int>
#endif

header h_t { bit<8> f; }
struct H { h_t h; }
struct M { bit<8> a; }

parser P(packet_in pkt, out H hdr, inout M m, in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}

control C(inout H hdr, inout M m, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    apply {
        hdr.h.f = K[1];
#ifndef FINE
        tuple<int> t = { 5 };
// CHECK-DAG: tuple-of-int.p4([[# @LINE-1]]): [--Werror=type-error] error: t: Cannot declare variables with type tuple<int>
        hdr.h.f = (bit<8>)t[0];
#endif
    }
}

control D(packet_out pkt, inout H hdr, in M m, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}

PNA_NIC(P(), C(), D()) main;
