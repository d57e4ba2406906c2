// REQUIRES: p4include, pna-backend
// A control applied with overlapping arguments works on copies of them;
// an exit in its body or in one of its actions copies them back first, in
// argument order (hdr.h, then hdr.h.b), as the end of the call does. Where
// the calls of an instance differ, an action cannot know whose arguments
// to copy back: an exit there is refused. An action's own inout parameter
// goes back before the control's copies, called directly, bound in a table
// or through an action it calls: bump(y) leaves hdr.h.b = 9 + 1.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -DBODY -o %t/body.json %s 2>&1 | FileCheck --check-prefix=WARN %s
// RUN: python3 %S/../backend/Inputs/print-ops.py %t/body.json | FileCheck --check-prefix=BODY %s
// BODY:      A assign_header ['x_0', 'h']
// BODY-NEXT: A assign {{\[}}['x_0', 'a'], '0x07']
// BODY-NEXT: A assign_header ['h', 'x_0']
// BODY-NEXT: A assign {{\[}}['h', 'b'], '0x09']
// BODY-NEXT: A exit []
// RUN: %qzm-pna -DACTION -o %t/action.json %s 2>&1 | FileCheck --check-prefix=WARN %s
// RUN: python3 %S/../backend/Inputs/print-ops.py %t/action.json | FileCheck --check-prefix=ACTION %s
// ACTION:      A assign {{\[}}['x_0', 'a'], '0x07']
// ACTION-NEXT: A assign {{\[}}['scalars{{[_0-9]*}}', 'y_0'], '0x09']
// ACTION-NEXT: A assign_header ['h', 'x_0']
// ACTION-NEXT: A assign {{\[}}['h', 'b'], '0x09']
// ACTION-NEXT: A exit []
// RUN: %qzm-pna -DBUMP -o %t/bump.json %s 2>&1 | FileCheck --check-prefix=WARN %s
// RUN: python3 %S/../backend/Inputs/print-ops.py %t/bump.json | FileCheck --check-prefix=BUMP %s
// RUN: %qzm-pna -DBUMP -DTABLE -o %t/bump-table.json %s 2>&1 | FileCheck --check-prefix=WARN %s
// RUN: python3 %S/../backend/Inputs/print-ops.py %t/bump-table.json | FileCheck --check-prefixes=BUMP,BUMP-TABLE %s
// RUN: %qzm-pna -DBUMP -DCALLED -o %t/bump-called.json %s 2>&1 | FileCheck --check-prefix=WARN %s
// RUN: python3 %S/../backend/Inputs/print-ops.py %t/bump-called.json | FileCheck --check-prefix=BUMP %s
// BUMP:            A assign {{\[}}['x_0', 'a'], '0x07']
// BUMP-TABLE-NEXT: A assign {{\[}}['scalars{{[_0-9]*}}', 'y_0'], '0x0a']
// BUMP-NEXT:       A assign_header ['h', 'x_0']
// BUMP-NEXT:       A assign {{\[}}['h', 'b'], '0x0a']
// BUMP-NEXT:       A exit []
// RUN: %not %qzm-pna -DTWICE -o %t/twice.json %s 2>&1 | FileCheck --check-prefix=TWICE %s
// TWICE: exit-overlapping-arguments.p4([[# @LINE+42]]): [--Werror=unsupported] error: s: an exit in action s.leave of a control applied with different arguments is not supported
// TWICE-NOT: error
// Every exiting action is named, in one message at the instance.
// RUN: %not %qzm-pna -DTWICE -DHALT -o %t/halt.json %s 2>&1 | FileCheck --check-prefix=HALT %s
// HALT: exit-overlapping-arguments.p4([[# @LINE+38]]): [--Werror=unsupported] error: s: exits in actions s.leave, s.halt of a control applied with different arguments are not supported
// HALT-NOT: error
// WARN: warning: hdr.h: 'out' argument has fields in common with hdr.h.b
#include <core.p4>
#include <pna.p4>
header h_t { bit<8> a; bit<8> b; }
struct H { h_t h; }
struct M { }
parser P(packet_in pkt, out H hdr, inout M meta, in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}
control S(inout h_t x, inout bit<8> y) {
    action leave() { x.a = 7; y = 9; exit; }
#ifdef HALT
    action halt() { y = 3; exit; }
    table t { key = { x.b : exact; } actions = { leave; halt; } default_action = leave(); }
#else
    table t { key = { x.b : exact; } actions = { leave; NoAction; } default_action = leave(); }
#endif
#ifdef BODY
    apply { x.a = 7; y = 9; exit; }
#elif defined(BUMP)
    action bump(inout bit<8> q) { x.a = 7; q = 9 + 1; exit; }
    action called(inout bit<8> q) { bump(q); q = 1; }
    table tb { key = { x.b : exact; } actions = { bump(y); } default_action = bump(y); }
#if defined(TABLE)
    apply { tb.apply(); }
#elif defined(CALLED)
    apply { called(y); }
#else
    apply { bump(y); }
#endif
#else
    apply { t.apply(); }
#endif
}
control C(inout H hdr, inout M meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    S() s;
#ifdef TWICE
    apply { s.apply(hdr.h, hdr.h.a); s.apply(hdr.h, hdr.h.b); }
#else
    apply { s.apply(hdr.h, hdr.h.b); hdr.h.a = 1; }
#endif
}
control D(packet_out pkt, inout H hdr, in M meta, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}
PNA_NIC(P(), C(), D()) main;
