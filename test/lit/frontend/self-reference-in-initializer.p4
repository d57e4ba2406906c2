// REQUIRES: p4include
// A constant or variable is not in scope in its own initializer, also where
// the name stands in a component of a struct expression: it is not found
// there (it was taken for the declaration being typed, a Compiler Bug), and
// a declaration of that name in an outer scope is the one named.
// RUN: %qzm-pna -o %t.json %s 2>&1 | FileCheck --allow-empty --implicit-check-not=error: %s
// RUN: %not %qzm-pna -DTOP -o %t.json %s 2>&1 | FileCheck --check-prefix=TOP --implicit-check-not=error: --implicit-check-not=Bug %s
// RUN: %not %qzm-pna -DNESTED -o %t.json %s 2>&1 | FileCheck --check-prefix=NESTED --implicit-check-not=error: --implicit-check-not=Bug %s
// RUN: %not %qzm-pna -DLOCAL -o %t.json %s 2>&1 | FileCheck --check-prefix=LOCAL --implicit-check-not=error: --implicit-check-not=Bug %s
#include <core.p4>
#include <pna.p4>

header h_t { bit<8> a; }
struct S { bit<8> a; }
struct T { S s; bit<8> b; }
const S OUTER = { a = 1 };
#if defined(TOP)
const S X = { a = X.a };
// TOP: self-reference-in-initializer.p4([[# @LINE-1]]): [--Werror=not-found] error: X: declaration not found
#elif defined(NESTED)
const T Y = { s = { a = 2 }, b = ((S){ a = Y.b }).a };
// NESTED: self-reference-in-initializer.p4([[# @LINE-1]]): [--Werror=not-found] error: Y: declaration not found
#endif
struct H { h_t h; }
struct M { S s; }

parser P(packet_in pkt, out H hdr, inout M meta, in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}

control C(inout H hdr, inout M meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    apply {
        const S OUTER = { a = OUTER.a + 1 };
#if defined(LOCAL)
        S v = { a = v.a };
// LOCAL: self-reference-in-initializer.p4([[# @LINE-1]]): [--Werror=not-found] error: v: declaration not found
        meta.s = v;
#endif
        hdr.h.a = OUTER.a;
    }
}

control D(packet_out pkt, inout H hdr, in M meta, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}

PNA_NIC(P(), C(), D()) main;
