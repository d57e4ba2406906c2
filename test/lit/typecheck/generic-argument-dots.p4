// REQUIRES: p4include, pna-backend
// Dots in the argument of a generic function given its type arguments take
// the types the call binds: the missing components and fields get their
// defaults, and a lone `...` the default of the parameter's type. They were
// refused as having no default value for the function's type variable, at
// the function's declaration.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s 2>&1 | FileCheck --allow-empty --check-prefix=QUIET %s
// QUIET-NOT: {{error|warning|Bug}}
// RUN: %veska-json-check %t/out.json
#include <core.p4>
#include <pna.p4>
struct H { }
struct M { bit<8> a; bit<8> b; bit<8> c; }
struct S<T> { T x; T y; }
T second<T>(in tuple<T, T> t) { return t[1]; }
T field<T>(in S<T> s) { return s.y; }
T id<T>(in T v) { return v; }
parser P(packet_in pkt, out H hdr, inout M meta, in pna_main_parser_input_metadata_t istd) {
    state start { transition accept; }
}
control C(inout H hdr, inout M meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    apply {
        meta.a = second<bit<8>>({ 1, ... });
        meta.b = field<bit<8>>({ x = 1, ... });
        meta.c = id<bit<8>>(...);
    }
}
control D(packet_out pkt, inout H hdr, in M meta, in pna_main_output_metadata_t ostd) {
    apply { }
}
PNA_NIC(P(), C(), D()) main;
