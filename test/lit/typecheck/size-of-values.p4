// REQUIRES: p4include
// The size queries take the type of any value, also one that no declaration
// types: a literal's, a comparison's, a concatenation's, a struct
// initializer's, a list's (the sum of its components, as for a tuple; it
// was refused as having no width). A string has no width, which is an error
// at the call rather than a type the compiler goes looking for.
// RUN: %qzm-pna -o %t.json %s 2>&1 | FileCheck --allow-empty --implicit-check-not=error: %s
// RUN: %not %qzm-pna -DSTRING -o %t.json %s 2>&1 | FileCheck --check-prefix=STRING --implicit-check-not=Bug %s
// STRING: size-of-values.p4([[# @LINE + 22]]): [--Werror=unsupported] error: "abc".minSizeInBits(): width not well-defined for values of type string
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
        static_assert({8w1, 16w2}.minSizeInBits() == 24);
        static_assert({8w1, 16w2}.maxSizeInBits() == 24);
        static_assert({8w1, 16w2}.minSizeInBytes() == 3);
        static_assert({8w1, {16w2, true}}.maxSizeInBytes() == 4);
        meta.m = (bit<8>){8w1, 16w2}.minSizeInBits();
#if defined(STRING)
        meta.n = (bit<16>)"abc".minSizeInBits();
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
