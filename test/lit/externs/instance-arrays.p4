// REQUIRES: p4include, pna-backend
// An array of extern instances that the program uses, in a control or at
// the top level, is refused at its declaration (the target and P4Runtime
// know single instances only), not stopped with an internal error.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %not %qzm-pna -o %t/local.json %s 2>&1 | FileCheck --check-prefix=LOCAL --implicit-check-not=error: %s
// RUN: %not %qzm-pna -DTOP -o %t/top.json %s 2>&1 | FileCheck --check-prefix=TOP --implicit-check-not=error: %s
// RUN: %not %qzm-pna --p4runtime-files %t/p4info.txtpb -o %t/p4rt.json %s 2>&1 | FileCheck --check-prefix=P4RT --implicit-check-not=error: %s
// RUN: test ! -e %t/local.json && test ! -e %t/top.json && test ! -e %t/p4rt.json
// LOCAL-NOT: Compiler Bug
// TOP-NOT: Compiler Bug
// P4RT-NOT: Compiler Bug
#include <core.p4>
#include <pna.p4>
header h_t { bit<8> a; bit<8> b; }
struct H { h_t h; }
struct M { }
#ifdef TOP
// TOP: instance-arrays.p4([[# @LINE+1]]): [--Werror=unsupported] error: regs: an array of extern instances is not supported on this target
Register<bit<8>, bit<8>>[2](4) regs;
#endif
parser P(packet_in pkt, out H hdr, inout M m, in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}
control C(inout H hdr, inout M m, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
#ifndef TOP
// LOCAL: instance-arrays.p4([[# @LINE+2]]): [--Werror=unsupported] error: C.regs: an array of extern instances is not supported on this target
// P4RT: instance-arrays.p4([[# @LINE+1]]): [--Werror=unsupported] error: C.regs: P4Runtime has no form for an array of extern instances
    Register<bit<8>, bit<8>>[2](4) regs;
#endif
    apply { regs[0].write(1, hdr.h.a); hdr.h.b = regs[1].read(2); }
}
control D(packet_out pkt, inout H hdr, in M m, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}
PNA_NIC(P(), C(), D()) main;
