// REQUIRES: p4include, pna-backend
// An action's out or inout argument that is a slice, or a stack element at
// a run-time index (or a field of one), is copied back over part of what
// the body may have written, or over one element of several: the body's
// writes to the rest stay, bound in an action list or called directly. A
// whole argument is copied back over all of it: the body's write to it is
// dead and goes.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna --Wdisable=unused -o %t/out.json %s 2>&1 | FileCheck --allow-empty --implicit-check-not=warning: %s
// RUN: %veska-json-check %t/out.json
// RUN: python3 %S/../backend/Inputs/print-ops.py %t/out.json | FileCheck --check-prefix=OPS --implicit-check-not="'0x07'" %s
// OPS: A assign {{\[}}['h', 'a'], ['h', 'b']]
// OPS: A assign {{\[}}['h', 'c'], ['h', 'b']]
// OPS: A assign {{\[}}['s[0]', 'x'], '0x05']
// OPS: A assign {{\[}}['u[0]', 'x'], '0x06']
#include <core.p4>
#include <pna.p4>
header h_t { bit<8> a; bit<8> b; bit<8> c; bit<8> d; bit<8> i; }
header e_t { bit<8> x; }
struct H { h_t h; e_t[4] s; e_t[4] u; }
struct M { }
parser P(packet_in pkt, out H hdr, inout M meta, in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); pkt.extract(hdr.s.next); pkt.extract(hdr.u.next); transition accept; }
}
control C(inout H hdr, inout M meta, in pna_main_input_metadata_t istd, inout pna_main_output_metadata_t ostd) {
    action low(inout bit<4> p) { hdr.h.a = hdr.h.b; }
    action high(out bit<4> p) { hdr.h.c = hdr.h.b; p = 3; }
    action first(inout e_t e) { hdr.s[0].x = 5; }
    action firstField(inout bit<8> v) { hdr.u[0].x = 6; }
    action whole(inout bit<8> p) { hdr.h.d = 7; }
    table inSlice { actions = { low(hdr.h.a[3:0]); } default_action = low(hdr.h.a[3:0]); }
    table outSlice { actions = { high(hdr.h.c[7:4]); } default_action = high(hdr.h.c[7:4]); }
    table element {
        actions = { firstField(hdr.u[hdr.h.i].x); }
        default_action = firstField(hdr.u[hdr.h.i].x);
    }
    apply {
        inSlice.apply();
        outSlice.apply();
        first(hdr.s[hdr.h.i]);
        element.apply();
        whole(hdr.h.d);
    }
}
control D(packet_out pkt, inout H hdr, in M meta, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr); }
}
PNA_NIC(P(), C(), D()) main;
