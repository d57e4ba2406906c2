// REQUIRES: p4include, pna-backend
// A block annotated @disable_optimization leaves the names of constants
// unfolded, but a shift by one is still a shift by a constant: bounded by
// its value, whatever the width of the constant's type, in a parser state,
// an action and a control alike; and a name left in an action stands for
// its value. With x = 0x81234567, s = -0x10000000 and a = 0: x << 4,
// x >> 3, x << 40 (nothing left), s >> 1000 (copies of the sign), x >> 300
// (nothing left) and a + 5. A run-time amount keeps its 8-bit limit.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s 2>&1 | FileCheck --allow-empty --check-prefix=QUIET %s
// RUN: %veska-json-check %t/out.json
// RUN: %examples/../test/fuzz/veska_sim.py %t/out.json 81234567f0000000000000000000000000000000000000000000000000 | FileCheck --check-prefix=SIM %s
// RUN: %not %qzm-pna -DRUNTIME -o %t/runtime.json %s 2>&1 | FileCheck --check-prefix=RUNTIME %s
// RUNTIME: disable-optimization-shifts.p4([[# @LINE+33]]): [--Werror=overlimit] error: hdr.h.x >> hdr.h.r1: shift amount limited to 8 bits on this target
// QUIET-NOT: {{error|warning}}
// SIM: packet 81234567f000000012345670102468ac00000000ffffffff0000000005
#include <core.p4>
#include <pna.p4>
const bit<32> SH = 4;
const bit<16> BIG = 40;
const int THREE = 3;
const bit<32> HUGE = 1000;
const bit<9> LONG = 300;
const bit<8> FIVE = 5;
header h_t { bit<32> x; int<32> s; bit<32> r1; bit<32> r2; bit<32> r3; int<32> r4; bit<32> r5; bit<8> a; }
struct headers_t { h_t h; }
struct meta_t { bit<32> p; }
parser P(packet_in pkt, out headers_t hdr, inout meta_t meta, in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.h);
        @disable_optimization { meta.p = hdr.h.x << SH; }
        transition accept;
    }
}
control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    action a() {
        @disable_optimization { hdr.h.r2 = hdr.h.x >> THREE; hdr.h.r3 = hdr.h.x << BIG; hdr.h.a = hdr.h.a + FIVE; }
    }
    apply {
        hdr.h.r1 = meta.p;
        a();
        @disable_optimization {
            hdr.h.r4 = hdr.h.s >> HUGE;
            hdr.h.r5 = hdr.h.x >> LONG;
#ifdef RUNTIME
            hdr.h.r5 = hdr.h.x >> hdr.h.r1;
#endif
        }
    }
}
control D(packet_out pkt, inout headers_t hdr, in meta_t meta, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}
PNA_NIC(P(), C(), D()) main;
