// REQUIRES: p4include, pna-backend
// The dots of an initializer stand for none or more of the components not
// given; the components given must all find a field or element. A surplus is
// refused as it is without dots, never dropped; a name that is no field is
// reported at that name, before the dots are filled in (which reported a
// count of fields, quoting the filled-in initializer).
// RUN: %not %qzm-pna -DCASE=1 %s 2>&1 | FileCheck %s --check-prefix=STRUCT
// RUN: %not %qzm-pna -DCASE=2 %s 2>&1 | FileCheck %s --check-prefix=TUPLE
// RUN: %not %qzm-pna -DCASE=4 %s 2>&1 | FileCheck %s --check-prefix=NAME --implicit-check-not=error:
// RUN: %qzm-pna -DCASE=3 %s 2>&1 | FileCheck %s --allow-empty --check-prefix=FITS
// STRUCT: Number of fields 3 in initializer {{.*}} is different than number of fields 2 in 'struct S'
// TUPLE: Tuples with different sizes 2 vs 3
// NAME: initializer-dots.p4([[# @LINE + 30]]): [--Werror=type-error] error: Field r is not a member of struct S
// NAME-NEXT: S s = { r = 1, ... };
// NAME-NEXT: {{^ +}}^{{$}}
// FITS-NOT: {{.}}
// Without a type name, an initializer with dots is no select label for a
// key of another type: a type error at the label.
// RUN: %not %qzm-pna -DCASE=5 %s 2>&1 | FileCheck %s --check-prefix=SELECT
// SELECT-NOT: Compiler Bug
// SELECT: initializer-dots.p4([[# @LINE + 10]]): [--Werror=type-error] error: '{ a = 1, ... = ... }'
// SELECT: Cannot cast implicitly type 'unknown struct' to type 'bit<8>'
// SELECT: 'match' case label '{ a = 1, ... = ... }' has type 'unknown struct' which does not match the expected type 'bit<8>'
#include <core.p4>
#include <pna.p4>
struct S { bit<8> a; bit<16> b; }
struct H { }
struct M { bit<8> m; }
parser P(packet_in pkt, out H hdr, inout M meta, in pna_main_parser_input_metadata_t istd) {
#if CASE == 5
    state start { transition select(meta.m) { { a = 1, ... }: accept; default: accept; } }
#else
    state start { transition accept; }
#endif
}
control C(inout H hdr, inout M meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    apply {
#if CASE == 1
        S s = { 1, 2, 3, ... };
        meta.m = s.a;
#elif CASE == 4
        S s = { r = 1, ... };
        meta.m = s.a;
#elif CASE == 2
        tuple<bit<8>, bit<16>> t = { 1, 2, 3, ... };
        meta.m = t[0];
#else
        S all = { 1, 2, ... };
        S some = { 1, ... };
        meta.m = all.a + some.a;
#endif
    }
}
control D(packet_out pkt, inout H hdr, in M meta, in pna_main_output_metadata_t ostd) {
    apply { }
}
PNA_NIC(P(), C(), D()) main;
