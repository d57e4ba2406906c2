// REQUIRES: p4-parser, p4include
// `{#}` takes its header type from where it goes. Given to a parameter whose
// type is a type variable that nothing else binds, it has none: a type
// error at the argument, whatever the callee.
// RUN: %not %qzm-pna -DEMIT %s 2>&1 | FileCheck -DPARAM=data %s
// RUN: %not %qzm-pna -DHASH %s 2>&1 | FileCheck -DPARAM=data %s
// RUN: %not %qzm-pna -DCHECKSUM %s 2>&1 | FileCheck -DPARAM=data %s
// RUN: %not %qzm-pna -DFUNCTION %s 2>&1 | FileCheck -DPARAM=x %s
// RUN: %not %qzm-pna -DRESULT %s 2>&1 | FileCheck -DPARAM=x %s
// Inside a list given to such a parameter, it has none either: the error
// is at the `{#}`.
// RUN: %not %qzm-pna -DNESTED_HASH %s 2>&1 | FileCheck --strict-whitespace -DPARAM=data --check-prefix=NESTED-HASH %s
// RUN: %not %qzm-pna -DNESTED_FUNCTION %s 2>&1 | FileCheck --strict-whitespace -DPARAM=x --check-prefix=NESTED-FUNCTION %s
// Compared with another `{#}`, it has none either: one type error, at the
// comparison.
// RUN: %not %qzm-pna -DCOMPARE %s 2>&1 | FileCheck --check-prefix=COMPARE %s
// A field of it has none either: the error is at the `{#}`, also where a
// cast is written before it (the cast applies to the field).
// RUN: %not %qzm-pna -DMEMBER %s 2>&1 | FileCheck --check-prefix=MEMBER --implicit-check-not=error: %s
// With the type written in a cast, the call is fine.
// RUN: %qzm-pna -o %t.json %s 2>&1 | FileCheck --check-prefix=OK --allow-empty %s
#include <core.p4>
#include <pna.p4>
header h_t { bit<8> a; }
struct H { h_t h; }
struct M { bit<16> n; }
void g<T>(in T x) { }
#if defined(RESULT)
T id<T>(in T x) { return x; }
#endif
parser P(packet_in pkt, out H hdr, inout M meta, in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}
control C(inout H hdr, inout M meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
#if defined(HASH) || defined(NESTED_HASH)
    Hash<bit<16>>(PNA_HashAlgorithm_t.CRC16) hash;
#elif defined(CHECKSUM)
    InternetChecksum() checksum;
#endif
    apply {
#if defined(HASH)
        meta.n = hash.get_hash({#});
#elif defined(CHECKSUM)
        checksum.add({#});
#elif defined(NESTED_HASH)
        meta.n = hash.get_hash({hdr.h.a, {#}});
#elif defined(FUNCTION)
        g({#});
#elif defined(NESTED_FUNCTION)
        g({hdr.h, {{#}}});
#elif defined(RESULT)
        hdr.h = id({#});
#elif defined(COMPARE)
        if ({#} == {#}) { hdr.h.a = 1; }
#elif defined(MEMBER)
        hdr.h.a = {#}.a;
// MEMBER: invalid-value-without-type.p4([[# @LINE-1]]): [--Werror=type-error] error: Cannot extract field a from the invalid value '{#}', which has no header or header union type: give it one with a cast, as in ((H){#}).a
// MEMBER-NEXT: {{^}}        hdr.h.a = {#}.a;
// MEMBER-NEXT: {{^                  \^\^\^$}}
        hdr.h.a = (bit<8>){#}.a;
// MEMBER: invalid-value-without-type.p4([[# @LINE-1]]): [--Werror=type-error] error: Cannot extract field a from the invalid value '{#}'
#endif
        g((h_t){#});
    }
}
control D(packet_out pkt, inout H hdr, in M meta, in pna_main_output_metadata_t ostd) {
    apply {
#if defined(EMIT)
        pkt.emit({#});
#endif
        pkt.emit(hdr.h);
    }
}
PNA_NIC(P(), C(), D()) main;
// CHECK-NOT: Compiler Bug
// CHECK: invalid-value-without-type.p4({{[0-9]+}}): [--Werror=type-error] error: Could not infer a type for parameter [[PARAM]]: the invalid value '{#}' needs a header or header union type
// CHECK-NEXT: ({#})
// CHECK-NOT: Compiler Bug
// OK-NOT: {{.}}
// COMPARE-NOT: Compiler Bug
// COMPARE: invalid-value-without-type.p4({{[0-9]+}}): [--Werror=type-error] error: Cannot infer the header type of the invalid value '{#}': give it one with a cast, as in (H){#}
// COMPARE-NEXT: if ({#} == {#}) { hdr.h.a = 1; }
// COMPARE-NEXT: ^^^
// COMPARE-NOT: error
// NESTED-HASH-NOT: tuple_0
// NESTED-HASH: invalid-value-without-type.p4({{[0-9]+}}): [--Werror=type-error] error: Could not infer a type for parameter [[PARAM]]: the invalid value '{#}' needs a header or header union type
// NESTED-HASH-NEXT: {{^}}        meta.n = hash.get_hash({hdr.h.a, {#}});
// NESTED-HASH-NEXT: {{^}}                                         ^^^{{$}}
// NESTED-HASH-NOT: tuple_0
// NESTED-FUNCTION-NOT: Compiler Bug
// NESTED-FUNCTION: invalid-value-without-type.p4({{[0-9]+}}): [--Werror=type-error] error: Could not infer a type for parameter [[PARAM]]: the invalid value '{#}' needs a header or header union type
// NESTED-FUNCTION-NEXT: {{^}}        g({hdr.h, {{[{][{]#[}][}]}}});
// NESTED-FUNCTION-NEXT: {{^}}                   ^^^{{$}}
// NESTED-FUNCTION-NOT: Compiler Bug
