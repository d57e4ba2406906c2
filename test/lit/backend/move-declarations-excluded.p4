// REQUIRES: p4include, pna-backend
// With MoveDeclarations excluded in the front and the mid end, the result
// of a function inlined into a control's body stays declared in the block
// the function became. The back end makes actions of the statements that
// use it, declared in the control, where it is out of scope: it is refused
// naming the pass, at the statement setting it (it was 'retval: declaration
// not found', without a place). In full, the program compiles.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %not %qzm-pna --excludeFrontendPasses MoveDeclarations --excludeMidendPasses MoveDeclarations -o %t/out.json %s 2>&1 \
// RUN:   | FileCheck --implicit-check-not=error: %s
// RUN: test ! -e %t/out.json
// RUN: %qzm-pna -o %t/full.json %s 2>&1 | FileCheck --allow-empty --check-prefix=FULL %s
// RUN: %veska-json-check %t/full.json
// FULL-NOT: {{.}}
#include <core.p4>
#include <pna.p4>
header h_t { bit<8> a; bit<8> b; }
struct headers_t { h_t h; }
struct meta_t { }
bit<8> pick(in bit<8> x) {
    // CHECK: move-declarations-excluded.p4([[# @LINE+1]]): [--Werror=unsupported] error: retval: a variable declared in a block of a control's body is moved to the control's own declarations, where the actions made of its statements reach it, only by MoveDeclarations, which cannot be excluded here
    if (x == 1) { return 2; }
    return 3;
}
parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}
control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    apply {
        hdr.h.b = pick(hdr.h.a);
    }
}
control D(packet_out pkt, inout headers_t hdr, in meta_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}
PNA_NIC(P(), C(), D()) main;
