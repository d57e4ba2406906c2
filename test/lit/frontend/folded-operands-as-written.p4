// REQUIRES: p4include, pna-backend
// Messages about an operation on known values quote it as the program
// wrote it: the names of its constants and the widths of its literals, not
// the folded values ("1 + 1" for "B8 + B4"); one about an operand that a
// named constant gives stands where the operation names it, with the
// declaration after. In a function or a control with constructor
// arguments, the message quotes the body as written, not the copy made for
// the call ("meta.v / 0" for "m / d"), once for all its copies. The type
// checker quotes an index so, and places a concatenation's operand so.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %not %qzm-pna -DCASE=1 -o %t/out.json %s 2>&1 | FileCheck --check-prefix=TYPES --implicit-check-not=error: %s
// RUN: %not %qzm-pna -DCASE=2 -o %t/out.json %s 2>&1 | FileCheck --check-prefix=LITERALS --implicit-check-not=error: %s
// RUN: %not %qzm-pna -DCASE=3 -o %t/out.json %s 2>&1 | FileCheck --check-prefix=DIVISION --implicit-check-not=error: %s
// RUN: %not %qzm-pna -DCASE=4 -o %t/out.json %s 2>&1 | FileCheck --check-prefix=NOT --implicit-check-not=error: %s
// RUN: %not %qzm-pna -DCASE=5 -o %t/out.json %s 2>&1 | FileCheck --check-prefix=MUX --implicit-check-not=error: %s
// RUN: %not %qzm-pna -DCASE=6 -o %t/out.json %s 2>&1 | FileCheck --check-prefix=WIDTH --implicit-check-not=error: %s
// RUN: %not %qzm-pna -DCASE=7 -o %t/out.json %s 2>&1 | FileCheck --check-prefix=BOOL --implicit-check-not=error: %s
// RUN: %qzm-pna -DCASE=8 -o %t/ok.json %s 2>&1 | FileCheck --check-prefix=SHIFT %s
// RUN: %not %qzm-pna -DCASE=9 -o %t/out.json %s 2>&1 | FileCheck --check-prefix=CONTROL --implicit-check-not=error: %s
// RUN: %not %qzm-pna -DCASE=10 -o %t/out.json %s 2>&1 | FileCheck --check-prefix=FUNCTION --implicit-check-not=error: %s
// RUN: %qzm-pna -DCASE=11 -o %t/ok.json %s 2>&1 | FileCheck --check-prefix=FSHIFT %s
// RUN: %qzm-pna -DCASE=12 -o %t/ok.json %s 2>&1 | FileCheck --check-prefix=TWICE --implicit-check-not=overflow %s
// RUN: %not %qzm-pna -DCASE=13 -o %t/out.json %s 2>&1 | FileCheck --check-prefix=SLICE --implicit-check-not=error: %s
// RUN: %not %qzm-pna -DCASE=14 -o %t/out.json %s 2>&1 | FileCheck --check-prefix=INDEX --implicit-check-not=error: %s
// RUN: %not %qzm-pna -DCASE=15 -o %t/out.json %s 2>&1 | FileCheck --check-prefix=CONCAT --implicit-check-not=error: %s
// RUN: %not %qzm-pna -DCASE=16 -o %t/out.json %s 2>&1 | FileCheck --check-prefix=STRING --implicit-check-not=error: %s
// RUN: %not test -e %t/out.json
#include <pna.p4>
header h_t { bit<8> a; }
struct headers_t { h_t h; h_t[2] s; }
struct meta_t { bit<8> v; }
const int A = 4;
const int Z = 0;
const bit<8> B8 = 1;
const bit<4> B4 = 1;
const int I = 3;
const int N = -1;
#if CASE == 1
const bit<8> K = B8 + B4;
// TYPES:      folded-operands-as-written.p4([[# @LINE-1]]): [--Werror=invalid] error: B8 + B4: operands have different types: bit<8> and bit<4>
// TYPES-NEXT: {{^}}const bit<8> K = B8 + B4;
// TYPES-NEXT: {{^                 \^+$}}
#elif CASE == 2
const bit<8> K = 8w1 + 4w1;
// LITERALS:   folded-operands-as-written.p4([[# @LINE-1]]): [--Werror=invalid] error: 8w1 + 4w1: operands have different types: bit<8> and bit<4>
#elif CASE == 3
const int K = A / Z;
// DIVISION:   folded-operands-as-written.p4([[# @LINE-1]]): [--Werror=invalid] error: A / Z: Division by zero
#elif CASE == 4
const bool K = !A;
// NOT:        folded-operands-as-written.p4([[# @LINE-1]]): [--Werror=expected] error: A: Expected a boolean value
// NOT-NEXT:   {{^}}const bool K = !A;
// NOT-NEXT:   {{^                \^$}}
// NOT-NEXT:   folded-operands-as-written.p4(32){{$}}
// NOT-NEXT:   {{^}}const int A = 4;
#elif CASE == 5
const int K = A ? 1 : 2;
// MUX:        folded-operands-as-written.p4([[# @LINE-1]]): [--Werror=expected] error: A: expected a Boolean
// MUX-NEXT:   {{^}}const int K = A ? 1 : 2;
// MUX-NEXT:   {{^              \^$}}
// MUX-NEXT:   folded-operands-as-written.p4(32){{$}}
#elif CASE == 7
const bool K = (bool)B4;
// BOOL:       folded-operands-as-written.p4([[# @LINE-1]]): [--Werror=invalid] error: (bool)B4: Only bit<1> values can be cast to bool
#elif CASE == 13
const bit<8> K = B8[0:3];
// SLICE:      folded-operands-as-written.p4([[# @LINE-1]]): [--Werror=expected] error: B8[0:3]: bit slicing should be specified as [msb:lsb]
#elif CASE == 16
const bool K = "a" == true;
// STRING:     folded-operands-as-written.p4([[# @LINE-1]]): [--Werror=invalid] error: "a" == true: both operands must be String
#elif CASE == 9
control Div(inout bit<8> m)(bit<8> d) {
    apply { m = m / d; }
// CONTROL:    folded-operands-as-written.p4([[# @LINE-1]]): [--Werror=expr] error: m / d: Division by zero
// CONTROL-NEXT: {{^}}    apply { m = m / d; }
// CONTROL-NEXT: {{^                \^+$}}
}
#elif CASE == 10
bit<8> mod(in bit<8> a, in bit<8> d) { return a % d; }
// FUNCTION:   folded-operands-as-written.p4([[# @LINE-1]]): [--Werror=expr] error: a % d: Modulo by zero
#elif CASE == 11
bit<8> shr(in bit<8> a, in bit<8> d) { return a >> d; }
// FSHIFT:     folded-operands-as-written.p4([[# @LINE-1]]): [--Wwarn=overflow] warning: a >> d: shifting value with 8 bits by 9
#elif CASE == 12
control Shl(inout bit<8> m)(bit<8> d) {
    apply { m = m << d; }
// TWICE:      folded-operands-as-written.p4([[# @LINE-1]]): [--Wwarn=overflow] warning: m << d: shifting value with 8 bits by 9
}
#endif
parser P(packet_in pkt, out headers_t hdr, inout meta_t meta, in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}
control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd, inout pna_main_output_metadata_t ostd) {
#if CASE == 9
    Div(0) div;
#elif CASE == 12
    Shl(9) nine;
    Shl(10) ten;
#endif
    apply {
#if CASE == 6
        meta.v = (bit<8>)(~I);
// WIDTH:      folded-operands-as-written.p4([[# @LINE-1]]): [--Werror=invalid] error: ~I: Operation cannot be applied to values with unknown width;
#elif CASE == 8
        meta.v = B8 << 9;
// SHIFT:      folded-operands-as-written.p4([[# @LINE-1]]): [--Wwarn=overflow] warning: B8 << 9: Shifting 8-bit value with 9
#elif CASE == 9
        div.apply(meta.v);
#elif CASE == 10
        meta.v = mod(meta.v, 0);
#elif CASE == 11
        meta.v = shr(meta.v, 9);
#elif CASE == 12
        nine.apply(meta.v);
        ten.apply(meta.v);
#elif CASE == 14
        hdr.s[N].a = 1;
// INDEX:      folded-operands-as-written.p4([[# @LINE-1]]): [--Werror=type-error] error: hdr.s[N]: Negative array index -1
#elif CASE == 15
        meta.v = (bit<8>)(meta.v ++ A);
// CONCAT:     folded-operands-as-written.p4([[# @LINE-1]]): [--Werror=type-error] error: {{.*}}: Concatenation not defined on bit<8> and int
// CONCAT:     folded-operands-as-written.p4([[# @LINE-2]]): [--Werror=type-error] error: Please specify a width for the operand A of a concatenation
// CONCAT-NEXT: {{^}}        meta.v = (bit<8>)(meta.v ++ A);
// CONCAT-NEXT: {{^                                    \^$}}
// CONCAT-NEXT: folded-operands-as-written.p4(32){{$}}
#endif
    }
}
control D(packet_out pkt, inout headers_t hdr, in meta_t meta, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}
PNA_NIC(P(), C(), D()) main;
