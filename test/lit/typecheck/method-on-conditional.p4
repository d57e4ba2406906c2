// REQUIRES: p4-parser, p4include
// An extern method is called on a named instance; `(c ? e1 : e2).g()` names
// none and is a type error at the conditional. A header method on a
// conditional of headers stays legal.
// RUN: %not %qzm-pna %s 2>&1 | FileCheck %s
// RUN: %qzm-pna -DHEADERS %s 2>&1 | FileCheck --allow-empty --check-prefix=HEADERS %s
#include <core.p4>
#include <pna.p4>
extern E { E(); bit<8> g(); }
header h_t { bit<8> f; }
struct H { h_t a; h_t b; }
struct M { bit<8> m; }
parser P(packet_in pkt, out H hdr, inout M meta, in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.a); pkt.extract(hdr.b); transition accept; }
}
control C(inout H hdr, inout M meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    E() e1;
    E() e2;
#ifdef HEADERS
    apply { if ((meta.m == 1 ? hdr.a : hdr.b).isValid()) { meta.m = 2; } }
#else
    apply { meta.m = (meta.m == 1 ? e1 : e2).g(); }
#endif
}
control D(packet_out pkt, inout H hdr, in M meta, in pna_main_output_metadata_t ostd) {
    apply { }
}
PNA_NIC(P(), C(), D()) main;
// CHECK-NOT: Compiler Bug
// CHECK: method-on-conditional.p4([[# @LINE-8]]): [--Werror=type-error] error: {{.*}}a method can only be called on a named instance, not on this expression
// CHECK-NOT: Compiler Bug
// HEADERS-NOT: error:
// HEADERS-NOT: Compiler Bug
