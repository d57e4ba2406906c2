// REQUIRES: p4include, pna-backend
// Messages of the constant folder, of static_assert, of verify and of
// default values quote the expression as the program wrote it and stand at
// it: not the folded condition (`false`), an inserted cast (`(bit<8>)1`),
// the printer's spacing of `|+|`, an empty text, a class name, or the
// declaration of a named constant the expression uses.
// RUN: %not %qzm-pna -DCASE=1 -o %t.json %s 2>&1 | FileCheck --check-prefix=ASSERT --implicit-check-not=error: %s
// RUN: %not %qzm-pna -DCASE=2 -o %t.json %s 2>&1 | FileCheck --check-prefix=VERIFY --implicit-check-not=error: %s
// RUN: %not %qzm-pna -DCASE=3 -o %t.json %s 2>&1 | FileCheck --check-prefix=SAT --implicit-check-not=error: %s
// RUN: %not %qzm-pna -DCASE=4 -o %t.json %s 2>&1 | FileCheck --check-prefix=BOOL --implicit-check-not=error: %s
// RUN: %not %qzm-pna -DCASE=5 -o %t.json %s 2>&1 | FileCheck --check-prefix=DOTS --implicit-check-not=error: %s
// RUN: %qzm-pna -DCASE=6 -o %t.json %s 2>&1 | FileCheck --check-prefix=SELECT %s
// RUN: %qzm-pna -DCASE=7 -o %t.json %s 2>&1 | FileCheck --check-prefix=LONG %s
#include <pna.p4>
header h_t { bit<8> a; }
struct headers_t { h_t h; }
struct meta_t { bit<8> v; }
const int A = 1;
const bool B = true;
const bit<8> K = 1;
extern void take<T>(in T x);
parser P(packet_in pkt, out headers_t hdr, inout meta_t meta, in pna_main_parser_input_metadata_t istd) {
#if CASE == 6
    state start { pkt.extract(hdr.h); transition select(K) { 2: accept; 3: reject; } }
// SELECT:      messages-quote-written-text.p4([[# @LINE-1]]): [--Wwarn=parser-transition] warning: select(K) { 2: accept; 3: reject; }: no case matches
#elif CASE == 7
    state start {
        pkt.extract(hdr.h);
        transition select(K, 8w1) {
// LONG:        messages-quote-written-text.p4([[# @LINE-1]]): [--Wwarn=parser-transition] warning: select(K, 8w1): no case matches
            (2, 1): accept;
            (3, 1): reject;
            (4, 1): reject;
            (5, 1): reject;
        }
    }
#else
    state start { pkt.extract(hdr.h); transition accept; }
#endif
}
control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd, inout pna_main_output_metadata_t ostd) {
    apply {
#if CASE == 1
        static_assert(A == 2, "A is not 2");
// ASSERT:      messages-quote-written-text.p4([[# @LINE-1]]): [--Werror=expected] error: static_assert(A == 2, "A is not 2"): A is not 2
// ASSERT-NEXT: {{^}}        static_assert(A == 2, "A is not 2");
// ASSERT-NEXT: {{^        \^+$}}
#elif CASE == 2
        verify(meta.v == 1, error.NoError);
// VERIFY:      messages-quote-written-text.p4([[# @LINE-1]]): [--Werror=type-error] error: verify(meta.v == 1, error.NoError): may only be invoked in parsers
#elif CASE == 3
        meta.v = (bit<8>)(A |+| 2);
// SAT:         messages-quote-written-text.p4([[# @LINE-1]]): [--Werror=invalid] error: A |+| 2: saturating operation on untyped values
#elif CASE == 4
        meta.v = (bit<8>)B;
// BOOL:        messages-quote-written-text.p4([[# @LINE-1]]): [--Werror=invalid] error: B: Cannot cast B directly to bit<8> (use bit<1>)
// BOOL-NEXT:   {{^}}        meta.v = (bit<8>)B;
// BOOL-NEXT:   {{^                         \^$}}
#elif CASE == 5
        take(...);
// DOTS:        messages-quote-written-text.p4([[# @LINE-1]]): [--Werror=invalid] error: ...: No default value for type T
#endif
    } }
control D(packet_out pkt, inout headers_t hdr, in meta_t meta, in pna_main_output_metadata_t ostd) { apply { pkt.emit(hdr.h); } }
PNA_NIC(P(), C(), D()) main;
