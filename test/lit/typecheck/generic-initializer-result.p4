// REQUIRES: p4include
// An initializer without a type takes the type of where it is written. Given
// to a generic function, it binds the type variable to its own anonymous
// type, so the function's result is no struct value: assigning it to a
// struct or header is a type error at the call, not a compiler failure.
// Written with its type, the same call compiles.
// RUN: %not %qzm-pna %s 2>&1 | FileCheck %s --implicit-check-not="error:"
// RUN: %qzm-pna -DTYPED -o %t.json %s 2>&1 | FileCheck --check-prefix=TYPED --allow-empty %s
// TYPED-NOT: {{warning|error}}
#include <core.p4>
#include <pna.p4>

header h_t { bit<8> a; bit<8> b; }
struct H { h_t h; }
struct M { bit<8> x; }
struct AB { bit<8> a; bit<8> b; }

T id<T>(in T x) { return x; }

parser P(packet_in pkt, out H hdr, inout M m, in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}

control C(inout H hdr, inout M m, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    apply {
#ifdef TYPED
        AB q = id((AB){ a = 1, b = 3 });
        AB r = id((AB){ hdr.h.b, 8w3 });
#else
        AB q = id({ a = 1, b = 3 });
// CHECK-DAG: generic-initializer-result.p4([[# @LINE-1]]): [--Werror=type-error] error: id({ a = 8w1, b = 8w3 }): Cannot cast implicitly type 'unknown struct' to type 'struct AB'; give the initializer its type where it is written
        AB r = id({ hdr.h.b, 8w3 });
// CHECK-DAG: generic-initializer-result.p4([[# @LINE-1]]): [--Werror=type-error] error: id({ hdr.h.b, 8w3 }): Cannot cast implicitly type 'tuple<bit<8>, bit<8>>' to type 'struct AB'
        hdr.h = id({ 8w1, 8w3 });
// CHECK-DAG: generic-initializer-result.p4([[# @LINE-1]]): [--Werror=type-error] error: id({ 8w1, 8w3 }): Cannot cast implicitly type 'tuple<bit<8>, bit<8>>' to type 'header h_t'
#endif
        m.x = q.a + r.b;
    }
}

control D(packet_out pkt, inout H hdr, in M m, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}

PNA_NIC(P(), C(), D()) main;
