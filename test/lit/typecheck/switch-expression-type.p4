// REQUIRES: p4include
// A switch compares its value with constant labels: a header, a struct, a
// stack or a tuple has no constants, so switching on one is a type error at
// the expression. The switch's lowering met a key of such a type, refused
// without a position under a name of the compiler's. A bool has constants.
// An integer without a width neither: its labels were "cannot be compared"
// to it, and with a default label only it was accepted. Nor has a string, a
// match kind, an extern or a varbit a variable to hold it: with a default
// label only it was accepted, else refused without a position under the
// name of the compiler's variable. A value of a new type has constants.
// RUN: %not %qzm-pna %s 2>&1 | FileCheck %s --implicit-check-not="error:"
// CHECK-DAG: switch-expression-type.p4([[# @LINE + 25]]): [--Werror=type-error] error: hdr.h: a switch expression must be of type bit<>, int<>, bool, an enum or error, not header h_t
// CHECK-DAG: switch-expression-type.p4([[# @LINE + 25]]): [--Werror=type-error] error: m: a switch expression must be of type bit<>, int<>, bool, an enum or error, not struct M
// CHECK-DAG: switch-expression-type.p4([[# @LINE + 25]]): [--Werror=type-error] error: hdr.s: a switch expression must be of type bit<>, int<>, bool, an enum or error, not header h_t[2]
// CHECK-DAG: switch-expression-type.p4([[# @LINE + 25]]): [--Werror=type-error] error: 3: a switch expression must be of type bit<>, int<>, bool, an enum or error, not int
// CHECK-DAG: switch-expression-type.p4([[# @LINE + 25]]): [--Werror=type-error] error: (int)m.a: a switch expression must be of type bit<>, int<>, bool, an enum or error, not int
#include <core.p4>
#include <pna.p4>

header h_t { bit<8> f; }
header v_t { varbit<16> x; }
type bit<8> N;
extern E { E(); }
struct H { h_t h; h_t[2] s; v_t v; }
struct M { bit<8> a; }

parser P(packet_in pkt, out H hdr, inout M m, in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}

control C(inout H hdr, inout M m, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    E() e;
    apply {
        switch (m.a) { 1: { m.a = 2; } default: { } }
        switch (m.a == 3) { true: { m.a = 4; } false: { } }
        switch (hdr.h) { default: { } }
        switch (m) { default: { } }
        switch (hdr.s) { default: { } }
        switch (3) { 3: { m.a = 5; } }
        switch ((int)m.a) { default: { m.a = 6; } }
        switch ((N)m.a) { (N)8w1: { m.a = 7; } default: { } }
        switch ("a") { default: { m.a = 8; } }
// CHECK-DAG: switch-expression-type.p4([[# @LINE - 1]]): [--Werror=type-error] error: "a": a switch expression must be of type bit<>, int<>, bool, an enum or error, not string
        switch (exact) { default: { m.a = 9; } }
// CHECK-DAG: switch-expression-type.p4([[# @LINE - 1]]): [--Werror=type-error] error: exact: a switch expression must be of type bit<>, int<>, bool, an enum or error, not match_kind
        switch (e) { default: { m.a = 10; } }
// CHECK-DAG: switch-expression-type.p4([[# @LINE - 1]]): [--Werror=type-error] error: e: a switch expression must be of type bit<>, int<>, bool, an enum or error, not E
        switch (hdr.v.x) { default: { m.a = 11; } }
// CHECK-DAG: switch-expression-type.p4([[# @LINE - 1]]): [--Werror=type-error] error: hdr.v.x: a switch expression must be of type bit<>, int<>, bool, an enum or error, not varbit<16>
    }
}

control D(packet_out pkt, inout H hdr, in M m, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}

PNA_NIC(P(), C(), D()) main;
