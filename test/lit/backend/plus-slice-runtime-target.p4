// REQUIRES: p4include, pna-backend
// A `+:` slice whose base is known only at run time is read through a
// shift, which is no place to store into: as the target of an assignment
// it is refused at the slice as written. With a constant base it is a
// plain slice and may be assigned, also when the base is a named constant
// or computed from one, in a stack element indexed by one.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %not %qzm-pna -o %t/out.json %s 2>&1 | FileCheck --implicit-check-not=error: %s
// RUN: %qzm-pna -DCONSTANT -o %t/constant.json %s
// RUN: %veska-json-check %t/constant.json
// RUN: %qzm-pna -DNAMED -o %t/named.json %s 2>&1 | FileCheck --allow-empty --check-prefix=QUIET %s
// RUN: %veska-json-check %t/named.json
// RUN: python3 %S/Inputs/assignments.py %t/named.json | FileCheck --check-prefix=NAMED %s
// QUIET-NOT: {{error|warning}}
// In a block annotated @disable_optimization a constant base is not folded
// into a plain slice: the slice is refused there too, by a message that does
// not call its base a run-time one.
// RUN: %not %qzm-pna -DDISABLED -o %t/disabled.json %s 2>&1 | FileCheck --check-prefix=DISABLED --implicit-check-not=error: %s
// RUN: test ! -e %t/disabled.json
// NAMED:      h.x = ((h.x & 61695) | 2560)
// NAMED-NEXT: h.x = ((h.x & 53247) | 4096)
// NAMED-NEXT: h.c = ((h.c & 243) | 8)
// NAMED-NEXT: st[2].c = ((st[2].c & 207) | 16)
// CHECK: plus-slice-runtime-target.p4([[# @LINE+33]]): [--Werror=target-error] error: hdr.h.c{{\[}}hdr.h.a[2:0] +: 4]: a slice whose base is known only at run time cannot be assigned on this target
#include <core.p4>
#include <pna.p4>
header h_t { bit<8> a; bit<8> b; bit<8> c; bit<16> x; }
struct headers_t { h_t h; h_t[4] st; }
const int K = 8;
const bit<8> B = 2;
struct metadata_t { }
parser P(packet_in pkt, out headers_t hdr, inout metadata_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}
control C(inout headers_t hdr, inout metadata_t meta,
          in pna_main_input_metadata_t istd, inout pna_main_output_metadata_t ostd) {
    apply {
        hdr.h.b = hdr.h.c[hdr.h.a[2:0] +: 4] ++ 4w0;
#if defined(CONSTANT)
        hdr.h.c[2 +: 4] = hdr.h.b[3:0];
#elif defined(NAMED)
        hdr.h.x[K +: 4] = 4w0xA;
        hdr.h.x[(K + 4) +: 2] = 2w1;
        hdr.h.c[B +: 2] = 2w2;
        hdr.st[B].c[(B * 2) +: 2] = 2w1;
#elif defined(DISABLED)
        @disable_optimization {
// DISABLED: plus-slice-runtime-target.p4([[# @LINE+1]]): [--Werror=target-error] error: hdr.h.c[2 +: 4]: a slice written with +: cannot be assigned inside a block annotated @disable_optimization on this target, even with a constant base; write it as [high:low]
            hdr.h.c[2 +: 4] = hdr.h.b[3:0];
// DISABLED: plus-slice-runtime-target.p4([[# @LINE+1]]): [--Werror=target-error] error: hdr.h.x[(K + 4) +: 2]: a slice written with +:
            hdr.h.x[(K + 4) +: 2] = 2w1;
// DISABLED: plus-slice-runtime-target.p4([[# @LINE+1]]): [--Werror=target-error] error: hdr.h.c[B +: 2]: a slice written with +:
            hdr.h.c[B +: 2] = 2w2;
        }
#else
        hdr.h.c[hdr.h.a[2:0] +: 4] = hdr.h.b[3:0];
#endif
    }
}
control D(packet_out pkt, inout headers_t hdr, in metadata_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}
PNA_NIC(P(), C(), D()) main;
