// REQUIRES: p4include, pna-backend
// Without optimisation a table's action keeps the arguments its action
// list binds, which the target does not take: refused at the element. A
// `_` argument's variable was once moved out of the table's reach by the
// mid end first, which stopped the compile ("Cannot find declaration").
// With optimisation both compile.
// RUN: %not %qzm-pna -O0 -o /dev/null %s 2>&1 | FileCheck %s
// RUN: %not %qzm-pna -O0 -DFIELD -o /dev/null %s 2>&1 | FileCheck %s
// RUN: %qzm-pna -o /dev/null %s
// RUN: %qzm-pna -DFIELD -o /dev/null %s
// CHECK-NOT: Compiler Bug
// CHECK: error: a: actions in action list with arguments not supported
// CHECK-NOT: Compiler Bug
#include <core.p4>
#include <pna.p4>

#ifdef FIELD
#define ARG meta.m
#else
#define ARG _
#endif

header h_t { bit<8> a; }
struct headers_t { h_t h; }
struct meta_t { bit<8> m; }

parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}
control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    action a(out bit<8> q) { q = 1; }
    table t { key = { hdr.h.a : exact; } actions = { a(ARG); } default_action = a(ARG); }
    apply { t.apply(); hdr.h.a = meta.m; }
}
control D(packet_out pkt, inout headers_t hdr, in meta_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}
PNA_NIC(P(), C(), D()) main;
