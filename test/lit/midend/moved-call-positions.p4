// REQUIRES: p4include, pna-backend
// A call inside a larger expression is moved into a temporary; when the
// temporary's value is never used, the call stays as a statement of its
// own. What is then reported about that call points at the user's call.
// RUN: %not %qzm-pna -o %t.json %s 2>&1 | FileCheck %s
// CHECK: moved-call-positions.p4(28): [--Werror=target-error] error: reg.read(1): Conditional execution in actions unsupported on this target
// CHECK: moved-call-positions.p4(29): [--Werror=target-error] error: rnd.read(): Conditional execution in actions unsupported on this target
// CHECK: moved-call-positions.p4(30): [--Werror=target-error] error: is_net_port(istd.input_port): Conditional execution in actions unsupported on this target
// CHECK-NOT: error:
#include <core.p4>
#include <pna.p4>

struct H { }
struct M { bit<8> m; bool b; }

parser P(packet_in pkt, out H hdr, inout M meta, in pna_main_parser_input_metadata_t istd) {
    state start { transition accept; }
}

control C(inout H hdr, inout M meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    Register<bit<8>, bit<8>>(128) reg;
    Random<bit<8>>(1, 9) rnd;
    action a() {
        if (meta.m == 3) {
            // Each result is overwritten at once: only the calls remain, and
            // calls cannot run conditionally here.
            meta.m = reg.read(1) + 1; meta.m = 5;
            meta.m = rnd.read() + 1; meta.m = 6;
            meta.b = is_net_port(istd.input_port) || meta.b; meta.b = true;
        }
    }
    table t { actions = { a; } default_action = a(); }
    apply { t.apply(); }
}

control D(packet_out pkt, inout H hdr, in M meta, in pna_main_output_metadata_t ostd) {
    apply { }
}

PNA_NIC(P(), C(), D()) main;
