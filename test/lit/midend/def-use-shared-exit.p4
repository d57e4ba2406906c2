// REQUIRES: p4include, pna-backend
// An action with an `exit` called twice from another action: once both
// calls are inlined, the two copies of its body share the `exit` node,
// which def-use met at one program point twice (an internal error). Each
// place may write that point, which only ever holds unreachable
// definitions: the plain program compiles, and the conditional one gets
// the target's own diagnostic.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/plain.json %s 2>&1 | FileCheck --allow-empty --check-prefix=CLEAN %s
// RUN: %not %qzm-pna -DCONDITIONAL -o %t/conditional.json %s 2>&1 | FileCheck --check-prefix=COND %s
// CLEAN-NOT: {{error:|Compiler Bug}}
// COND-NOT: Compiler Bug
// COND: error: exit: Conditional execution in actions unsupported on this target
// COND-NOT: Compiler Bug
#include <core.p4>
#include <pna.p4>

header eth_t { bit<48> dst; bit<48> src; bit<16> type; }
struct headers_t { eth_t eth; }
struct meta_t { bit<8> m; }

parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.eth); transition accept; }
}
control C(inout headers_t hdr, inout meta_t meta,
          in pna_main_input_metadata_t istd, inout pna_main_output_metadata_t ostd) {
#ifdef CONDITIONAL
    action stop() { if (hdr.eth.type == 1) { exit; } hdr.eth.src = 1; }
#else
    action stop() { exit; }
#endif
    action outer() { stop(); stop(); }
    table t { key = { hdr.eth.dst : exact; } actions = { outer; NoAction; } }
    apply { t.apply(); }
}
control D(packet_out pkt, inout headers_t hdr, in meta_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.eth); }
}
PNA_NIC(P(), C(), D()) main;
