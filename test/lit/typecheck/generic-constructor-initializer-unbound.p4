// REQUIRES: p4include, pna-backend
// An initializer without a type given to a constructor parameter whose type
// still holds the block's own type variable (the block's type arguments are
// neither written nor inferred) cannot take that type: it is refused as one
// whose type cannot be inferred, and the compiler does not stop.
// RUN: %not %qzm-pna -o %t.json %s 2>&1 | FileCheck %s --implicit-check-not=error:
// CHECK: generic-constructor-initializer-unbound.p4([[# @LINE+13]]): [--Werror=type-error] error: { v = 8w1 }: could not infer a type for expression; please specify it explicitly
#include <core.p4>
#include <pna.p4>
header h_t { bit<8> a; }
struct H { h_t h; }
struct M { }
struct G<T> { T v; }
parser P(packet_in pkt, out H hdr, inout M m, in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}
control Sub<T>(inout T x)(G<T> c) { apply { x = c.v; } }
control C(inout H hdr, inout M m, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    Sub({ v = 8w1 }) s;
    apply { s.apply(hdr.h.a); }
}
control D(packet_out pkt, inout H hdr, in M m, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}
PNA_NIC(P(), C(), D()) main;
