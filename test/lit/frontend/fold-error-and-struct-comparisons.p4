// REQUIRES: p4include, pna-backend
// An `error` member is a compile-time value, as an enum member is: it may
// initialise a constant, and a comparison of two of them is decided, as is
// one of two constant structs or headers, field by field (a nested struct by
// its fields). A select on such a comparison keeps the state that follows.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s 2>&1 | FileCheck --implicit-check-not=error: --implicit-check-not=warning: %s
// RUN: %veska-json-check %t/out.json
// RUN: %not %qzm-pna -DWRONG -o %t/wrong.json %s 2>&1 | FileCheck --check-prefix=WRONG --implicit-check-not=error: %s
#include <core.p4>
#include <pna.p4>

error { Short }
struct S { bit<8> a; bit<8> b; }
struct N { S s; bool f; }
header h_t { bit<8> a; bit<8> b; }
const error E = error.NoMatch;
const S C1 = { a = 1, b = 2 };
const N N1 = { s = C1, f = true };
const N N2 = { s = { b = 2, a = 1 }, f = true };
const h_t HV = { a = 3, b = 4 };
const bool ERRORS = static_assert(E == error.NoMatch && E != error.Short);
const bool STRUCTS = static_assert(N1 == N2 && C1 == { a = 1, b = 2 } && C1 != { a = 2, b = 1 });
const bool HEADERS = static_assert(HV == { a = 3, b = 4 } && HV != { a = 3, b = 5 });
#if defined(WRONG)
const bool NOT_EQUAL = static_assert(N1 != N2, "nested structs");
// WRONG: fold-error-and-struct-comparisons.p4([[# @LINE-1]]): [--Werror=expected] error: {{.*}}: nested structs
const bool OTHER_ERROR = static_assert(E == error.Short, "errors");
// WRONG: fold-error-and-struct-comparisons.p4([[# @LINE-1]]): [--Werror=expected] error: {{.*}}: errors
#endif

struct H { h_t h; }
struct M { error e; }

parser P(packet_in pkt, out H hdr, inout M meta, in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.h);
        transition select(E == error.NoMatch) { true: marked; false: accept; }
// CHECK: fold-error-and-struct-comparisons.p4([[# @LINE-1]]): [--Wwarn=parser-transition] warning: false: accept: unreachable case
    }
    state marked { hdr.h.b = 0x55; transition accept; }
}

control C(inout H hdr, inout M meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    apply {
        meta.e = E;
        if (meta.e == error.NoMatch) { hdr.h.a = C1.a; }
    }
}

control D(packet_out pkt, inout H hdr, in M meta, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}

PNA_NIC(P(), C(), D()) main;
