// REQUIRES: p4include, pna-backend
// An exit reached through an action declared outside the callee (called
// directly, listed in a table, or called by another such action) leaves the
// caller too. Where a control works on copies of its arguments (they
// overlap, or the calls of a control instance differ), the copies cannot go
// back before that exit, which other callers share: such a call is refused
// at the call rather than compiled to lose the callee's writes. Without
// copies the writes stand before the exit. An action called directly takes
// the exit of the action it calls into its own body, where its arguments
// are copied back before it, in order: a(hdr.h.a, hdr.h.a) leaves a = 2.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -DACTION -o %t/action.json %s 2>&1 | FileCheck --check-prefix=ACTION %s
// ACTION-NOT: error:
// RUN: python3 %S/../backend/Inputs/print-ops.py %t/action.json | FileCheck --check-prefix=ACTION-OPS %s
// ACTION-OPS:      A assign {{\[}}['h', 'a'], '0x02']
// ACTION-OPS-NEXT: A exit []
// ACTION-OPS-NOT:  A
// RUN: %not %qzm-pna -DCONTROL -o %t/control.json %s 2>&1 | FileCheck --check-prefix=CONTROL %s
// RUN: %not %qzm-pna -DCONTROL -DTABLE -o %t/table.json %s 2>&1 | FileCheck --check-prefix=CONTROL %s
// RUN: %not %qzm-pna -DCONTROL -DCHAIN -o %t/chain.json %s 2>&1 | FileCheck --check-prefix=CONTROL %s
// CONTROL: exit-in-outer-action.p4({{[0-9]+}}): [--Werror=unsupported] error: s.apply(hdr.h.a, hdr.h.a): an exit in action {{leave|stop}}, declared outside control S, would skip copying back the arguments of this call
// CONTROL-NEXT: s.apply(hdr.h.a, hdr.h.a);
// RUN: %not %qzm-pna -DTWICE -o %t/twice.json %s 2>&1 | FileCheck --check-prefix=TWICE %s
// TWICE: error: s.apply(hdr.h.a, hdr.h.b): an exit in action leave, declared outside control S, would skip copying back the arguments of this call
// RUN: test ! -e %t/control.json && test ! -e %t/twice.json
// RUN: %qzm-pna -o %t/plain.json %s 2>&1 | FileCheck --allow-empty --check-prefix=QUIET %s
// QUIET-NOT: {{warning|error}}
// RUN: python3 %S/../backend/Inputs/print-ops.py %t/plain.json | FileCheck --check-prefix=PLAIN %s
// PLAIN:      A exit []
// PLAIN-NEXT: A assign {{\[}}['h', 'a'], '0x01']
// PLAIN-NEXT: A assign {{\[}}['h', 'b'], '0x02']
#include <core.p4>
#include <pna.p4>
header h_t { bit<8> a; bit<8> b; bit<8> c; }
struct H { h_t h; }
struct M { }
parser P(packet_in pkt, out H hdr, inout M meta, in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}
#ifdef CHAIN
action stop() { exit; }
action leave() { stop(); }
#else
action leave() { exit; }
#endif
control S(inout bit<8> x, inout bit<8> y) {
#ifdef TABLE
    table t { key = { x : exact; } actions = { leave; NoAction; } default_action = leave(); }
    apply { x = 1; y = 2; t.apply(); }
#else
    apply { x = 1; y = 2; leave(); }
#endif
}
control C(inout H hdr, inout M meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
#ifdef ACTION
    action a(inout bit<8> x, inout bit<8> y) { x = 1; y = 2; leave(); }
#endif
    S() s;
    apply {
#if defined(ACTION)
        a(hdr.h.a, hdr.h.a);
#elif defined(CONTROL)
        s.apply(hdr.h.a, hdr.h.a);
#elif defined(TWICE)
        if (hdr.h.c == 0) { s.apply(hdr.h.a, hdr.h.b); } else { s.apply(hdr.h.b, hdr.h.a); }
#else
        s.apply(hdr.h.a, hdr.h.b);
#endif
        hdr.h.c = 3;
    }
}
control D(packet_out pkt, inout H hdr, in M meta, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}
PNA_NIC(P(), C(), D()) main;
