// REQUIRES: p4include, pna-backend
// A table's action list, its default action and a call name a constant:
// each is refused by the type checker. The early constant folding once
// replaced the name by its value, which stopped the compiler.
// RUN: %not %qzm-pna -o /dev/null %s 2>&1 | FileCheck %s
// RUN: %not %qzm-pna -DDEFAULT -o /dev/null %s 2>&1 | FileCheck --check-prefix=DEFAULT %s
// RUN: %not %qzm-pna -DCALL -o /dev/null %s 2>&1 | FileCheck --check-prefix=CALL %s
// CHECK: error: K() is not a method
// CHECK-NOT: Compiler Bug
// DEFAULT: error: K() is not a method
// DEFAULT-NOT: Compiler Bug
// CALL: error: K() is not a method
// CALL-NOT: Compiler Bug
#include <core.p4>
#include <pna.p4>

const bit<8> K = 43;
header h_t { bit<8> a; }
struct headers_t { h_t h; }
struct meta_t { bit<8> x; }

parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}
control C(inout headers_t hdr, inout meta_t meta,
          in pna_main_input_metadata_t istd, inout pna_main_output_metadata_t ostd) {
#if defined(DEFAULT)
    table t { key = { hdr.h.a : exact; } actions = { NoAction; } default_action = K(); }
    apply { t.apply(); }
#elif defined(CALL)
    apply { K(); }
#else
    table t { key = { hdr.h.a : exact; } actions = { K; } }
    apply { t.apply(); }
#endif
}
control D(packet_out pkt, inout headers_t hdr, in meta_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}
PNA_NIC(P(), C(), D()) main;
