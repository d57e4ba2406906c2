// REQUIRES: p4include, pna-backend
// A multiplication of bit<W> values wraps silently, also when the compiler
// made it a shift (n * 2 is n << 1) and the operand became known only
// later, by inlining an action's argument or a constructor's. A shift the
// user wrote still warns when a bit is lost.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna --Werror -o %t/out.json %s 2>&1 | FileCheck --allow-empty --check-prefix=QUIET %s
// RUN: %veska-json-check %t/out.json
// RUN: python3 %S/Inputs/assignments.py %t/out.json | FileCheck %s
// RUN: %qzm-pna -DSHIFT -o %t/shift.json %s 2>&1 | FileCheck --check-prefix=SHIFT %s
// QUIET-NOT: {{error|warning}}
// CHECK-DAG: h.a = 0
// CHECK-DAG: h.x = 0
// CHECK-DAG: h.y = 0
// SHIFT: multiplication-wraps-silently.p4([[# @LINE+18]]): [--Wwarn=mismatch] warning: 8w0x100: value does not fit in 8 bits
#include <core.p4>
#include <pna.p4>
header h_t { bit<8> a; bit<32> x; bit<32> y; }
struct H { h_t h; }
struct M { }
parser MyP(packet_in pkt, out H hdr, inout M meta, in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}
control Sub(inout bit<32> v)(bit<32> n) { apply { v = n * 2; } }
control Sub2(inout bit<32> v)(bit<32> n) { apply { v = n * 32w4; } }
control MyC(inout H hdr, inout M meta, in pna_main_input_metadata_t istd,
            inout pna_main_output_metadata_t ostd) {
    Sub(32w0x80000000) s1;
    Sub2(32w0x40000000) s2;
    action a(bit<8> n) { hdr.h.a = n * 2; }
    apply {
#if defined(SHIFT)
        hdr.h.a = 8w0x80 << 1;
#endif
        a(8w0x80);
        s1.apply(hdr.h.x);
        s2.apply(hdr.h.y);
    }
}
control MyD(packet_out pkt, inout H hdr, in M meta, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}
PNA_NIC(MyP(), MyC(), MyD()) main;
