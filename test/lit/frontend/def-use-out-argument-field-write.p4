// REQUIRES: p4include, pna-backend
// Writing a field of a local header through an out argument (of an action,
// of a function, of a function with a result, of a sub-control) needs the
// header valid, as an assignment to the field does: the copy that made it
// valid is kept, nothing warns of an invalid header, and the key on the
// field reads the value written. (Each variant leaves the others' callees
// unused.)
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna --Wdisable=unused -o %t/action.json %s 2>&1 | FileCheck --allow-empty --implicit-check-not=warning: %s
// RUN: %veska-json-check %t/action.json
// RUN: python3 %S/../backend/Inputs/print-ops.py %t/action.json | FileCheck --check-prefix=ACTION %s
// ACTION:      A assign {{\[}}['t_0', 'a'], '0x01']
// ACTION:      A assign_header ['t_0', 'h']
// RUN: %qzm-pna --Wdisable=unused -DLITERAL -o %t/literal.json %s 2>&1 | FileCheck --allow-empty --implicit-check-not=warning: %s
// RUN: %veska-json-check %t/literal.json
// RUN: python3 %S/../backend/Inputs/print-ops.py %t/literal.json | FileCheck --check-prefix=LITERAL %s
// LITERAL:      A assign {{\[}}['t_0', 'a'], '0x01']
// LITERAL:      A add_header ['t_0']
// RUN: %qzm-pna --Wdisable=unused -DFUNCTION -o %t/function.json %s 2>&1 | FileCheck --allow-empty --implicit-check-not=warning: %s
// RUN: %veska-json-check %t/function.json
// RUN: python3 %S/../backend/Inputs/print-ops.py %t/function.json | FileCheck --check-prefix=CALL %s
// CALL:      A assign_header ['t_0', 'h']
// CALL-NEXT: A assign {{\[}}['t_0', 'a'], '0x01']
// RUN: %qzm-pna --Wdisable=unused -DRESULT -o %t/result.json %s 2>&1 | FileCheck --allow-empty --implicit-check-not=warning: %s
// RUN: %veska-json-check %t/result.json
// RUN: python3 %S/../backend/Inputs/print-ops.py %t/result.json | FileCheck --check-prefixes=CALL,RESULT %s
// RESULT-NEXT: A assign {{\[}}['h', 'a'], '0x02']
// RUN: %qzm-pna --Wdisable=unused -DSUBCONTROL -o %t/subcontrol.json %s 2>&1 | FileCheck --allow-empty --implicit-check-not=warning: %s
// RUN: %veska-json-check %t/subcontrol.json
// RUN: python3 %S/../backend/Inputs/print-ops.py %t/subcontrol.json | FileCheck --check-prefix=CALL %s
#include <core.p4>
#include <pna.p4>
header h_t { bit<8> a; bit<8> b; }
struct H { h_t h; }
struct M { }
void f(out bit<8> o) { o = 1; }
bit<8> f1(out bit<8> o) { o = 1; return 2; }
control Sc(out bit<8> o) { apply { o = 1; } }
parser P(packet_in pkt, out H hdr, inout M meta, in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}
control C(inout H hdr, inout M meta, in pna_main_input_metadata_t istd, inout pna_main_output_metadata_t ostd) {
    h_t t;
    Sc() s;
    action set_a(out bit<8> o) { o = 1; }
    action hit() { hdr.h.b = 9; }
    table k {
        key = { t.a : exact; }
        actions = { hit; NoAction; }
        const entries = { 1 : hit(); }
        default_action = NoAction();
    }
    apply {
#ifdef LITERAL
        t = { 0, 0 };
#else
        t = hdr.h;
#endif
#if defined(FUNCTION)
        f(t.a);
#elif defined(RESULT)
        hdr.h.a = f1(t.a);
#elif defined(SUBCONTROL)
        s.apply(t.a);
#else
        set_a(t.a);
#endif
        k.apply();
    }
}
control D(packet_out pkt, inout H hdr, in M meta, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}
PNA_NIC(P(), C(), D()) main;
