// REQUIRES: p4include
// An action call naming a parameter the action does not have is reported at
// the argument the program wrote; the action's parameter list (in core.p4
// for NoAction) comes second. Each case is compiled on its own.
// RUN: %not %qzm-pna -DCASE=1 %s 2>&1 | FileCheck --check-prefix=C1 --implicit-check-not=error: %s
// RUN: %not %qzm-pna -DCASE=2 %s 2>&1 | FileCheck --check-prefix=C2 --implicit-check-not=error: %s
// RUN: %not %qzm-pna -DCASE=3 %s 2>&1 | FileCheck --check-prefix=C3 --implicit-check-not=error: %s
// RUN: %not %qzm-pna -DCASE=4 %s 2>&1 | FileCheck --check-prefix=C4 --implicit-check-not=error: %s
// RUN: %not %qzm-pna -DCASE=5 %s 2>&1 | FileCheck --check-prefix=C5 --implicit-check-not=error: %s
#include <core.p4>
#include <pna.p4>

header h_t { bit<8> a; }
struct H { h_t h; }
struct M { }

parser P(packet_in pkt, out H hdr, inout M meta, in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}

control C(inout H hdr, inout M meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    action a() { }
    action b(bit<8> v) { }
    table t {
        key = { hdr.h.a : exact; }
        actions = { NoAction; a; b; }
#if CASE == 1
        const default_action = NoAction(x = 1);
// C1: unknown-named-argument.p4([[# @LINE - 1]]): [--Werror=type-error] error: x = 1: No parameter named x
// C1-NEXT: const default_action = NoAction(x = 1);
// C1-NEXT: {{^ *\^\^\^\^\^$}}
// C1-NEXT: core.p4({{[0-9]+}})
// C1-NEXT: action NoAction()
#elif CASE == 2
        default_action = a(x = 1);
// C2: unknown-named-argument.p4([[# @LINE - 1]]): [--Werror=type-error] error: x = 1: No parameter named x
// C2-NEXT: default_action = a(x = 1);
// C2-NEXT: {{^ *\^\^\^\^\^$}}
// C2-NEXT: unknown-named-argument.p4([[# @LINE - 17]])
// C2-NEXT: action a() { }
#elif CASE == 3
        const entries = { 1 : a(x = 1); }
// C3: unknown-named-argument.p4([[# @LINE - 1]]): [--Werror=type-error] error: x = 1: No parameter named x
#endif
    }
    apply {
        t.apply();
#if CASE == 4
        a(x = 1);
// C4: unknown-named-argument.p4([[# @LINE - 1]]): [--Werror=type-error] error: x = 1: No parameter named x
#elif CASE == 5
        b(x = 1);
// C5: unknown-named-argument.p4([[# @LINE - 1]]): [--Werror=type-error] error: x = 1: No parameter named x
// C5-NEXT: b(x = 1);
// C5-NEXT: {{^ *\^\^\^\^\^$}}
// C5-NEXT: unknown-named-argument.p4([[# @LINE - 33]])
// C5-NEXT: action b(bit<8> v) { }
#endif
    }
}

control D(packet_out pkt, inout H hdr, in M meta, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}

PNA_NIC(P(), C(), D()) main;
