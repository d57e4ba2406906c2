// REQUIRES: p4include, pna-backend
// A variable declared in a block (left there when MoveDeclarations is
// excluded in both the front and the mid end) is out of scope after the
// block: a value that reads it is not propagated past its end. Here the
// result of an inlined function is copied out of the function's block and
// tested after it; the test reads the copy, not the block's variable.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %not %qzm-pna --excludeFrontendPasses MoveDeclarations --excludeMidendPasses MoveDeclarations --top4 "MidEnd_.*_LocalCopyPropagation" --dump %t -o %t/out.json %s
// RUN: FileCheck %s --input-file %t/copyprop-block-variables-0001-P4::VESKA::PnaNicMidEnd_*_LocalCopyPropagation.p4
#include <core.p4>
#include <pna.p4>
header h_t { bit<8> a; bit<8> b; }
struct headers_t { h_t h; }
struct meta_t { }
bool small(in bit<8> x) {
    if (x < 8) { return true; }
    return x == 10;
}
parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}
control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    apply {
        if (small(hdr.h.a)) { hdr.h.b = 1; }
    }
}
// CHECK-LABEL: control C(
// CHECK:           @inlinedFrom("small") {
// CHECK-NEXT:          bool [[R:retval[_0-9]*]];
// CHECK:               [[T:[a-z_0-9]+]] = [[R]];
// CHECK-NEXT:      }
// CHECK-NEXT:      if ([[T]]) {
control D(packet_out pkt, inout headers_t hdr, in meta_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}
PNA_NIC(P(), C(), D()) main;
