// REQUIRES: p4include, pna-backend
// A list that ends in dots and is indexed has no type to take the components
// of the dots from: an index that reaches them is a type error at the
// indexing. These stopped with a compiler bug when the dots were filled in.
// RUN: %not %qzm-pna -DCASE=1 %s 2>&1 | FileCheck %s --check-prefix=ALONE --implicit-check-not=error:
// RUN: %not %qzm-pna -DCASE=2 %s 2>&1 | FileCheck %s --check-prefix=AFTER --implicit-check-not=error:
// RUN: %not %qzm-pna -DCASE=3 %s 2>&1 | FileCheck %s --check-prefix=NESTED --implicit-check-not=error:
#include <core.p4>
#include <pna.p4>
struct H { }
struct M { bit<8> m; }
parser P(packet_in pkt, out H hdr, inout M meta, in pna_main_parser_input_metadata_t istd) {
    state start { transition accept; }
}
control C(inout H hdr, inout M meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    apply {
#if CASE == 1
        meta.m = { ... }[0];
// ALONE: initializer-dots-index.p4([[# @LINE-1]]): [--Werror=type-error] error: { ... }[0]: the components that '...' stands for are not known here
// ALONE-NEXT: meta.m = { ... }[0];
// ALONE-NEXT: {{^ +\^+$}}
#elif CASE == 2
        meta.m = { 8w1, ... }[1];
// AFTER: initializer-dots-index.p4([[# @LINE-1]]): [--Werror=type-error] error: { 8w1, ... }[1]: the components that '...' stands for are not known here
#else
        meta.m = { { ... } }[0][0];
// NESTED: initializer-dots-index.p4([[# @LINE-1]]): [--Werror=type-error] error: { { ... } }[0][0]: the components that '...' stands for are not known here
#endif
    }
}
control D(packet_out pkt, inout H hdr, in M meta, in pna_main_output_metadata_t ostd) {
    apply { }
}
PNA_NIC(P(), C(), D()) main;
