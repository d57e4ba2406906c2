// REQUIRES: p4include, pna-backend
// A default action written as a call of an action call names no action:
// it is refused, where it once stopped the compiler.
// RUN: %not %qzm-pna -o /dev/null %s 2>&1 | FileCheck %s
// CHECK: default-action-call-of-call.p4([[# @LINE+19]]): [--Werror=type-error] error: z(): must be an action
// CHECK-NOT: Compiler Bug
#include <core.p4>
#include <pna.p4>

header h_t { bit<8> a; }
struct headers_t { h_t h; }
struct meta_t { }

parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}
control C(inout headers_t hdr, inout meta_t meta,
          in pna_main_input_metadata_t istd, inout pna_main_output_metadata_t ostd) {
    action z() { }
    table t {
        key = { hdr.h.a : exact; }
        actions = { z; }
        default_action = z()();
    }
    apply { t.apply(); }
}
control D(packet_out pkt, inout headers_t hdr, in meta_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}
PNA_NIC(P(), C(), D()) main;
