// REQUIRES: p4include
// A function whose result is of type int, which no variable can hold, is
// refused at its declaration, not at the temporary the front end would hold
// the result of a call in. A generic function given int for its result, or
// for a parameter with a direction, is refused at the call. So is a
// function whose result is an extern object or a match kind: it was refused
// under the name of the inliner's variable for the result. Extern functions
// are held to the same: one declared with a result of type int or string,
// and a generic one given int at a call, were refused under the names of
// the variables made for the call.
// RUN: %not %qzm-pna -o %t.json %s 2>&1 | FileCheck --implicit-check-not=error: %s
// RUN: %not test -e %t.json
// RUN: %not %qzm-pna -DGENERIC -o %t.json %s 2>&1 | FileCheck --check-prefix=GENERIC --implicit-check-not=error: %s
// RUN: %not %qzm-pna -DOBJECTS -o %t.json %s 2>&1 | FileCheck --check-prefix=OBJECTS --implicit-check-not=error: %s
// RUN: %not %qzm-pna -DGENERIC -DPARAMETER -o %t.json %s 2>&1 | FileCheck --check-prefix=PARAMETER --implicit-check-not=error: %s
// RUN: %not %qzm-pna -DEXTERN -o %t.json %s 2>&1 | FileCheck --check-prefix=EXTERN --implicit-check-not=error: %s
// RUN: %not %qzm-pna -DEXTERN -DGENERIC -o %t.json %s 2>&1 | FileCheck --check-prefix=EXTERN-GENERIC --implicit-check-not=error: %s
// RUN: %not %qzm-pna -DEXTERN -DGENERIC -DPARAMETER -o %t.json %s 2>&1 | FileCheck --check-prefix=EXTERN-PARAMETER --implicit-check-not=error: %s
#include <core.p4>
#include <pna.p4>

header h_t { bit<8> a; }
struct headers_t { h_t h; }
struct meta_t { }

#if defined(EXTERN) && defined(GENERIC)
extern void give<T>(in T x);
extern T echo<T>(in T x);
#elif defined(EXTERN)
extern int count();
// EXTERN: function-int-result.p4([[# @LINE-1]]): [--Werror=type-error] error: int: illegal return type for function count
// EXTERN-NEXT: extern int count();
// EXTERN-NEXT: {{^       \^\^\^$}}
extern string label();
// EXTERN: function-int-result.p4([[# @LINE-1]]): [--Werror=type-error] error: string: illegal return type for function label
#elif defined(OBJECTS)
extern E { E(); }
E make() { return E(); }
// OBJECTS: function-int-result.p4([[# @LINE-1]]): [--Werror=type-error] error: E: illegal return type for function make
match_kind kind() { return exact; }
// OBJECTS: function-int-result.p4([[# @LINE-1]]): [--Werror=type-error] error: match_kind: illegal return type for function kind
#elif !defined(GENERIC)
int pick(in bit<8> x) {
// CHECK: function-int-result.p4([[# @LINE-1]]): [--Werror=type-error] error: int: illegal return type for function pick
// CHECK-NEXT: int pick(in bit<8> x) {
// CHECK-NEXT: ^^^
    if (x > 4) { return 1; }
    return 2;
}
#endif

T id<T>(in T x) { return x; }
void take<T>(in T x) { }

parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}

control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    apply {
#if defined(EXTERN) && defined(PARAMETER)
        give<int>(4);
// EXTERN-PARAMETER: function-int-result.p4([[# @LINE-1]]): [--Werror=type-error] error: give(4): parameter x would have type int, which only a directionless parameter may have
#elif defined(EXTERN) && defined(GENERIC)
        hdr.h.a = (bit<8>)echo<int>(3);
// EXTERN-GENERIC: function-int-result.p4([[# @LINE-1]]): [--Werror=type-error] error: echo(3): illegal return type int
#elif defined(EXTERN)
        hdr.h.a = (bit<8>)count();
        label();
#elif defined(PARAMETER)
        take<int>(4);
// PARAMETER: function-int-result.p4([[# @LINE-1]]): [--Werror=type-error] error: take(4): parameter x would have type int, which only a directionless parameter may have
#elif defined(GENERIC)
        hdr.h.a = (bit<8>)id<int>(3);
// GENERIC: function-int-result.p4([[# @LINE-1]]): [--Werror=type-error] error: id(3): illegal return type int
#elif !defined(OBJECTS)
        hdr.h.a = (bit<8>)pick(hdr.h.a);
#endif
    }
}

control D(packet_out pkt, inout headers_t hdr, in meta_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}

PNA_NIC(P(), C(), D()) main;
