// REQUIRES: p4include
// An operation that does not type is refused quoting it, and the operand at
// fault, as the program wrote them: the compiler's form drops the widths and
// bases of the constants ("x < 256" for "x < 16w0x100") and shows what it
// folded ("true < 3" for "1 < 2 < 3").
// RUN: %not %qzm-pna -DCASE=1 %s 2>&1 | FileCheck --check-prefix=ORDER --implicit-check-not=error: %s
// RUN: %not %qzm-pna -DCASE=2 %s 2>&1 | FileCheck --check-prefix=FOLDED --implicit-check-not=error: %s
// RUN: %not %qzm-pna -DCASE=3 %s 2>&1 | FileCheck --check-prefix=BOOL --implicit-check-not=error: %s
// RUN: %not %qzm-pna -DCASE=4 %s 2>&1 | FileCheck --check-prefix=CONCAT --implicit-check-not=error: %s
// RUN: %not %qzm-pna -DCASE=5 %s 2>&1 | FileCheck --check-prefix=SIGNED --implicit-check-not=error: %s
// RUN: %not %qzm-pna -DCASE=6 %s 2>&1 | FileCheck --check-prefix=SHIFT --implicit-check-not=error: %s
// RUN: %not %qzm-pna -DCASE=7 %s 2>&1 | FileCheck --check-prefix=UNTYPED --implicit-check-not=error: %s
// RUN: %not %qzm-pna -DCASE=8 %s 2>&1 | FileCheck --check-prefix=EQUAL --implicit-check-not=error: %s
// RUN: %not %qzm-pna -DCASE=9 %s 2>&1 | FileCheck --check-prefix=OPERAND --implicit-check-not=error: %s
// RUN: %not %qzm-pna -DCASE=10 %s 2>&1 | FileCheck --check-prefix=UNARY --implicit-check-not=error: %s
#include <pna.p4>
header h_t { bit<8> a; bit<16> c; }
struct headers_t { h_t h; }
struct meta_t { bool f; int<8> i; }
parser P(packet_in pkt, out headers_t hdr, inout meta_t meta, in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}
control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd, inout pna_main_output_metadata_t ostd) {
    apply {
#if CASE == 1
        meta.f = hdr.h.a < 16w0x100;
// ORDER:       operator-messages-as-written.p4([[# @LINE-1]]): [--Werror=type-error] error: hdr.h.a < 16w0x100: not defined on bit<8> and bit<16>
// ORDER-NEXT:  {{^}}        meta.f = hdr.h.a < 16w0x100;
// ORDER-NEXT:  {{^                 \^+$}}
#elif CASE == 2
        meta.f = 1 < 2 < 3;
// FOLDED:      operator-messages-as-written.p4([[# @LINE-1]]): [--Werror=type-error] error: 1 < 2 < 3: not defined on bool and int
#elif CASE == 3
        meta.f = meta.f && 8w0x1;
// BOOL:        operator-messages-as-written.p4([[# @LINE-1]]): [--Werror=type-error] error: meta.f && 8w0x1: not defined on bool and bit<8>
#elif CASE == 4
        hdr.h.c = (bit<16>)(meta.f ++ 8w0x1);
// CONCAT:      operator-messages-as-written.p4([[# @LINE-1]]): [--Werror=type-error] error: meta.f ++ 8w0x1: Concatenation not defined on bool and bit<8>
#elif CASE == 5
        meta.i = meta.i / 8s0x2;
// SIGNED:      operator-messages-as-written.p4([[# @LINE-1]]): [--Werror=type-error] error: meta.i / 8s0x2: Cannot operate on signed values
#elif CASE == 6
        meta.f = meta.f << 8w0x1;
// SHIFT:       operator-messages-as-written.p4([[# @LINE-1]]): [--Werror=type-error] error: meta.f << 8w0x1 left operand of shift must be a numeric type, not bool
#elif CASE == 7
        hdr.h.a = (bit<8>)(0x1 << hdr.h.a);
// UNTYPED:     operator-messages-as-written.p4([[# @LINE-1]]): [--Werror=type-error] error: 0x1 << hdr.h.a: shift result type is arbitrary-precision int
#elif CASE == 8
        meta.f = hdr.h.a == (hdr.h.c + 16w0x1);
// EQUAL:       operator-messages-as-written.p4([[# @LINE-1]]): [--Werror=type-error] error: 'hdr.h.a' with type 'bit<8>' cannot be compared to 'hdr.h.c + 16w0x1' with type 'bit<16>'
// EQUAL-NEXT:  {{^}}        meta.f = hdr.h.a == (hdr.h.c + 16w0x1);
// EQUAL-NEXT:  {{^                 \^+$}}
// EQUAL-NEXT:  operator-messages-as-written.p4([[# @LINE-4]]){{$}}
// EQUAL-NEXT:  {{^}}        meta.f = hdr.h.a == (hdr.h.c + 16w0x1);
// EQUAL-NEXT:  {{^                             \^+$}}
#elif CASE == 9
        hdr.h.a = (hdr.h.a == 8w0x1) + 8w1;
// OPERAND:     operator-messages-as-written.p4([[# @LINE-1]]): [--Werror=type-error] error: +: cannot be applied to expression 'hdr.h.a == 8w0x1' with type 'bool'
#elif CASE == 10
        hdr.h.a = -(hdr.h.a == 8w0x1);
// UNARY:       operator-messages-as-written.p4([[# @LINE-1]]): [--Werror=type-error] error: Cannot apply - to value hdr.h.a == 8w0x1 of type bool
#endif
    } }
control D(packet_out pkt, inout headers_t hdr, in meta_t meta, in pna_main_output_metadata_t ostd) { apply { pkt.emit(hdr.h); } }
PNA_NIC(P(), C(), D()) main;
