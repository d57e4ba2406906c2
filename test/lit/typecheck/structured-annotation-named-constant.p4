// REQUIRES: p4include
// A structured annotation takes values of type int, string or bool. A
// named constant of another type stands as its value by the time this is
// checked, placed at the constant's declaration: the refusal points at
// the annotation first, then at where the value comes from.
// RUN: %not %qzm-pna %s 2>&1 | FileCheck --implicit-check-not=error: %s
// CHECK: structured-annotation-named-constant.p4([[# @LINE + 19]]): [--Werror=type-error] error: 8w5: illegal type for structured annotation; must be int, string or bool
// CHECK-NEXT: @tag[k=K]
// CHECK: structured-annotation-named-constant.p4([[# @LINE + 4]])
// CHECK-NEXT: const bit<8> K = 5;
#include <core.p4>
#include <pna.p4>
const bit<8> K = 5;

header h_t { bit<8> f; }
struct H { h_t h; }
struct M { bit<8> a; }

parser P(packet_in pkt, out H hdr, inout M m, in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}

control C(inout H hdr, inout M m, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    action a() { m.a = 1; }
    @tag[k=K]
    table t { key = { m.a : exact; } actions = { a; } }
    apply { t.apply(); }
}

control D(packet_out pkt, inout H hdr, in M m, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}

PNA_NIC(P(), C(), D()) main;
