// REQUIRES: p4include
// The size queries take the type of any value, also one that no declaration
// types: a literal's, a comparison's, a concatenation's, a struct
// initializer's. A string or a list has no width, which is an error at the
// call rather than a type the compiler goes looking for.
// RUN: %qzm-pna -o %t.json %s 2>&1 | FileCheck --allow-empty --implicit-check-not=error: %s
// RUN: %not %qzm-pna -DSTRING -o %t.json %s 2>&1 | FileCheck --check-prefix=STRING --implicit-check-not=Bug %s
// STRING: size-of-values.p4([[# @LINE + 19]]): [--Werror=unsupported] error: "abc".minSizeInBits(): width not well-defined for values of type string
// RUN: %not %qzm-pna -DLIST -o %t.json %s 2>&1 | FileCheck --check-prefix=LIST --implicit-check-not=Bug %s
// LIST: size-of-values.p4([[# @LINE + 19]]): [--Werror=unsupported] error: { 8w1, 8w2 }.maxSizeInBytes(): width not well-defined
#include <core.p4>
#include <pna.p4>

struct H { }
struct M { bit<8> m; bit<16> n; }

const bool literal = static_assert(true.minSizeInBits() == 1);

control C(inout H hdr, inout M meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    apply {
        static_assert((meta.m == 1).maxSizeInBytes() == 1);
        static_assert((meta.m ++ meta.n).minSizeInBits() == 24);
        static_assert({ a = 8w1, b = 16w2 }.minSizeInBits() == 24);
        static_assert((!false).maxSizeInBits() == 1);
#if defined(STRING)
        meta.n = (bit<16>)"abc".minSizeInBits();
#elif defined(LIST)
        meta.n = (bit<16>){8w1, 8w2}.maxSizeInBytes();
#endif
    }
}

parser P(packet_in pkt, out H hdr, inout M meta, in pna_main_parser_input_metadata_t istd) {
    state start { transition accept; }
}

control D(packet_out pkt, inout H hdr, in M meta, in pna_main_output_metadata_t ostd) {
    apply { }
}

PNA_NIC(P(), C(), D()) main;
