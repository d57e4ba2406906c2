// REQUIRES: p4include, pna-backend
// A slice of a constant takes bits of its width only, as a slice of a field
// does: one past it is refused, not folded as if the constant had more bits.
// A named constant bounds a slice written to as one read does. The low
// index of a +: slice must be a number.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %not %qzm-pna -DBAD -o %t/bad.json %s 2>&1 | FileCheck %s --implicit-check-not=error:
// RUN: %qzm-pna -o %t/out.json %s 2> %t/err.txt
// RUN: test ! -s %t/err.txt
// RUN: %veska-json-check %t/out.json
// RUN: python3 %S/../backend/Inputs/print-ops.py %t/out.json | FileCheck --check-prefix=GOOD %s
// GOOD: A assign [{{\[}}'h', 'r'], '?']
// GOOD: A assign [{{\[}}'h', 'q'], '0x03']
#include <core.p4>
#include <pna.p4>
const int X = 3;
const bit<8> K = 5;
header h_t { bit<8> r; bit<8> q; }
struct H { h_t h; }
struct M { }
parser P(packet_in pkt, out H hdr, inout M m, in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}
control C(inout H hdr, inout M m, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    action set() {
        hdr.h.r[X:0] = 4w1;
        hdr.h.q = (bit<8>)K[3:1] + 1;
    }
    table t { key = { hdr.h.r : exact; } actions = { set; } }
    apply {
        t.apply();
#ifdef BAD
        hdr.h.r = 8w5[9:2];
// CHECK: constant-slices.p4([[# @LINE-1]]): [--Werror=type-error] error: Bit index 9 greater than width 8
        hdr.h.r = K[9:2];
// CHECK: constant-slices.p4([[# @LINE-1]]): [--Werror=type-error] error: Bit index 9 greater than width 8
        hdr.h.q = (8w5 ++ 8w3)[16:9];
// CHECK: constant-slices.p4([[# @LINE-1]]): [--Werror=type-error] error: Bit index 16 greater than width 16
        // A signed constant's sign is no bits past its width either.
        hdr.h.q = (bit<8>)(-8s1)[6 +: 4];
// CHECK: constant-slices.p4([[# @LINE-1]]): [--Werror=type-error] error: -8s1[6+:4]: Bit index 9 greater than width 8
        // The low index of a +: slice is a number, also when not constant.
        hdr.h.q = (bit<8>)hdr.h.r[true +: 4];
// CHECK: constant-slices.p4([[# @LINE-1]]): [--Werror=type-error] error: true: a slice's low bit index must be a number, not bool
        hdr.h.q = (bit<8>)hdr.h.r[error.NoError +: 4];
// CHECK: constant-slices.p4([[# @LINE-1]]): [--Werror=type-error] error: error.NoError: a slice's low bit index must be a number, not error
#endif
    }
}
control D(packet_out pkt, inout H hdr, in M m, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}
PNA_NIC(P(), C(), D()) main;
