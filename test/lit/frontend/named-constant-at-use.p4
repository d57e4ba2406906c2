// REQUIRES: p4include, pna-backend
// A named constant whose value does not fit where it is used is reported
// where the program uses it, quoting the name as written there, then at the
// constant's declaration: a slice bound past the width, below the other
// bound or below 0, an array size below 0, an index too large or past the
// end, a negative count of push_front, an argument no width can be
// inferred for. These were reported only at the declaration, quoting the
// value.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %not %qzm-pna -DSLICE -o %t/out.json %s 2>&1 | FileCheck --check-prefix=SLICE --implicit-check-not=error: %s
// SLICE: named-constant-at-use.p4([[# @LINE+73]]): [--Werror=type-error] error: Bit index HIGH greater than width 16
// SLICE-NEXT: {{^}}    apply { hdr.h.a = hdr.h.c[HIGH:13]; }
// SLICE-NEXT: {{^}}                              ^^^^{{$}}
// SLICE-NEXT: named-constant-at-use.p4([[# @LINE+49]]){{$}}
// SLICE-NEXT: {{^}}const int HIGH = 20;
// RUN: %not %qzm-pna -DLSB -o %t/out.json %s 2>&1 | FileCheck --check-prefix=LSB --implicit-check-not=error: %s
// LSB: named-constant-at-use.p4([[# @LINE+69]]): [--Werror=type-error] error: LSB index LOW greater than MSB index 7
// LSB-NEXT: {{^}}    apply { hdr.h.a = (bit<8>)hdr.h.c[7:LOW]; }
// LSB-NEXT: {{^}}                                        ^^^{{$}}
// LSB: named-constant-at-use.p4([[# @LINE+45]]){{$}}
// LSB-NEXT: {{^}}const int LOW = 9;
// RUN: %not %qzm-pna -DNEGATIVE -o %t/out.json %s 2>&1 | FileCheck --check-prefix=NEGATIVE --implicit-check-not=error: %s
// NEGATIVE: named-constant-at-use.p4([[# @LINE+65]]): [--Werror=type-error] error: hdr.h.c[BELOW:0]: negative bit index BELOW
// NEGATIVE-NEXT: {{^}}    apply { hdr.h.a = (bit<8>)hdr.h.c[BELOW:0]; }
// NEGATIVE: named-constant-at-use.p4([[# @LINE+42]]){{$}}
// NEGATIVE-NEXT: {{^}}const int BELOW = -1;
// RUN: %not %qzm-pna -DSIZE -o %t/out.json %s 2>&1 | FileCheck --check-prefix=SIZE --implicit-check-not=error: %s
// SIZE: named-constant-at-use.p4([[# @LINE+42]]): [--Werror=overlimit] error: Illegal array size: N
// SIZE-NEXT: {{^}}struct S { h_t[N] s; }
// SIZE-NEXT: {{^}}               ^{{$}}
// SIZE-NEXT: named-constant-at-use.p4([[# @LINE+38]]){{$}}
// SIZE-NEXT: {{^}}const int N = -2;
// RUN: %not %qzm-pna -DINDEX -o %t/out.json %s 2>&1 | FileCheck --check-prefix=INDEX --implicit-check-not=error: %s
// INDEX: named-constant-at-use.p4([[# @LINE+59]]): [--Werror=type-error] error: Index too large: FAR
// INDEX-NEXT: {{^}}    apply { t[FAR].setValid(); hdr.h = t[0]; }
// INDEX-NEXT: {{^}}              ^^^{{$}}
// INDEX-NEXT: named-constant-at-use.p4([[# @LINE+35]]){{$}}
// RUN: %not %qzm-pna -DPAST -o %t/out.json %s 2>&1 | FileCheck --check-prefix=PAST --implicit-check-not=error: %s
// PAST: named-constant-at-use.p4([[# @LINE+57]]): [--Werror=type-error] error: Array index END larger or equal to array size 2
// PAST-NEXT: {{^}}    apply { t[END].setValid(); hdr.h = t[0]; }
// PAST-NEXT: {{^}}              ^^^{{$}}
// RUN: %not %qzm-pna -DPUSH -o %t/out.json %s 2>&1 | FileCheck --check-prefix=PUSH --implicit-check-not=error: %s
// PUSH: named-constant-at-use.p4([[# @LINE+56]]): [--Werror=invalid] error: BACK: the count of push_front must not be negative
// PUSH-NEXT: {{^}}    apply { t.push_front(BACK); hdr.h = t[1]; }
// PUSH-NEXT: {{^}}                         ^^^^{{$}}
// PUSH-NEXT: named-constant-at-use.p4([[# @LINE+30]]){{$}}
// RUN: %not %qzm-pna -DWIDTH -o %t/out.json %s 2>&1 | FileCheck --check-prefix=WIDTH --implicit-check-not=error: %s
// WIDTH: named-constant-at-use.p4([[# @LINE+53]]): [--Werror=type-error] error: FIVE: could not infer a width
// WIDTH-NEXT: {{^}}    apply { hdr.h.a = (bit<8>)id(FIVE); }
// WIDTH-NEXT: {{^}}                                 ^^^^{{$}}
// WIDTH-NEXT: named-constant-at-use.p4([[# @LINE+27]]){{$}}
// WIDTH-NEXT: {{^}}const int FIVE = 5;
// WIDTH: named-constant-at-use.p4([[# @LINE+48]]): [--Werror=type-error] error: id(FIVE): could not infer a width
#include <core.p4>
#include <pna.p4>
header h_t { bit<8> a; bit<8> b; bit<16> c; }
struct H { h_t h; }
struct M { }
parser P(packet_in pkt, out H hdr, inout M m, in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}
#if defined(SLICE)
const int HIGH = 20;
#elif defined(LSB)
const int LOW = 9;
#elif defined(NEGATIVE)
const int BELOW = -1;
#elif defined(SIZE)
const int N = -2;
struct S { h_t[N] s; }
#elif defined(INDEX)
const int FAR = 1 << 40;
#elif defined(PAST)
const int END = 2;
#elif defined(PUSH)
const int BACK = -1;
#elif defined(WIDTH)
const int FIVE = 5;
T id<T>(in T x) { return x; }
#endif
control C(inout H hdr, inout M m, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
#if defined(SLICE)
    apply { hdr.h.a = hdr.h.c[HIGH:13]; }
#elif defined(LSB)
    apply { hdr.h.a = (bit<8>)hdr.h.c[7:LOW]; }
#elif defined(NEGATIVE)
    apply { hdr.h.a = (bit<8>)hdr.h.c[BELOW:0]; }
#elif defined(SIZE)
    apply { S s; s.s[0] = hdr.h; hdr.h = s.s[0]; }
#elif defined(INDEX)
    h_t[2] t;
    apply { t[FAR].setValid(); hdr.h = t[0]; }
#elif defined(PAST)
    h_t[2] t;
    apply { t[END].setValid(); hdr.h = t[0]; }
#elif defined(PUSH)
    h_t[2] t;
    apply { t.push_front(BACK); hdr.h = t[1]; }
#elif defined(WIDTH)
    apply { hdr.h.a = (bit<8>)id(FIVE); }
#endif
}
control D(packet_out pkt, inout H hdr, in M m, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}
PNA_NIC(P(), C(), D()) main;
