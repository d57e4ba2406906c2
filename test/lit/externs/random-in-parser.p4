// REQUIRES: p4include, pna-backend
// The parser draws a random value as an action does: its "primitive"
// operation runs `_Random_read`. A drawn value nobody takes is no
// operation. The value of another extern's method has no parser form, and
// is refused as the call written as a statement is.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s 2> %t/err.txt
// RUN: test ! -s %t/err.txt
// RUN: %veska-json-check %t/out.json
// RUN: python3 %S/../backend/Inputs/print-ops.py %t/out.json | FileCheck %s
// CHECK: P extract  ['h']
// CHECK-NEXT: P primitive _Random_read ['P.rnd', ['scalars', 'M.x']]
// CHECK-NEXT: A
// RUN: %not %qzm-pna -DREGISTER -o %t/reg.json %s 2>&1 | FileCheck --check-prefix=REGISTER --implicit-check-not=error: %s
// REGISTER: random-in-parser.p4([[# @LINE + 19]]): [--Werror=unsupported] error: r.read(1): not supported in parser on this target
// RUN: test ! -e %t/reg.json
#include <core.p4>
#include <pna.p4>

header h_t { bit<8> a; bit<16> b; }
struct H { h_t h; }
struct M { bit<8> x; }

parser P(packet_in pkt, out H hdr, inout M m, in pna_main_parser_input_metadata_t istd) {
    Random<bit<8>>(1, 10) rnd;
#ifdef REGISTER
    Register<bit<8>, bit<4>>(16) r;
#endif
    state start {
        pkt.extract(hdr.h);
        m.x = rnd.read();
        rnd.read();
#ifdef REGISTER
        m.x = r.read(1);
#endif
        transition accept;
    }
}

control C(inout H hdr, inout M m, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    apply { hdr.h.a = m.x; }
}

control D(packet_out pkt, inout H hdr, in M m, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}

PNA_NIC(P(), C(), D()) main;
