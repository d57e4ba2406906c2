// REQUIRES: p4include, pna-backend
// An action that hands its own inout or in header parameter on to the action
// it calls is right for any valid header, as the called action is: where the
// header may be invalid, the warning stands at the outermost call that
// passes it in (each such call on its own, once), not in the actions that
// only pass it on. An action's own invalid local is still warned about at the
// call it passes that local to.
// RUN: %qzm-pna -o %t.json %s 2>&1 | FileCheck %s "--implicit-check-not=invalid-header] warning:"
#include <core.p4>
#include <pna.p4>
header h_t { bit<8> a; bit<8> b; }
struct H { h_t h; }
struct M { }
action inner(inout h_t q) { q.b = 1; }
action middle(inout h_t p) { inner(p); }
action readb(in h_t q2, inout bit<8> x) { x = q2.b; }
action viaIn(in h_t r, inout bit<8> x) { readb(r, x); }
action deep(inout h_t s) { middle(s); }
action own() { h_t loc; middle(loc); }
// CHECK-DAG: invalid-header-passed-on.p4([[# @LINE - 1]]): [--Wwarn=invalid-header] warning: middle(loc): accessing a field of an invalid header q{{$}}
parser P(packet_in pkt, out H hdr, inout M meta, in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}
control C(inout H hdr, inout M meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    apply {
        middle(hdr.h);
        h_t l1;
        middle(l1);
// CHECK-DAG: invalid-header-passed-on.p4([[# @LINE - 1]]): [--Wwarn=invalid-header] warning: middle(l1): accessing a field of an invalid header q{{$}}
        h_t l2;
        deep(l2);
// CHECK-DAG: invalid-header-passed-on.p4([[# @LINE - 1]]): [--Wwarn=invalid-header] warning: deep(l2): accessing a field of an invalid header q{{$}}
        own();
        h_t l3;
        viaIn(l3, hdr.h.b);
// CHECK-DAG: invalid-header-passed-on.p4([[# @LINE - 1]]): [--Wwarn=invalid-header] warning: viaIn(l3, hdr.h.b): accessing a field of an invalid header q2{{$}}
        deep(hdr.h);
        hdr.h.a = l1.a + l2.a;
// CHECK-DAG: invalid-header-passed-on.p4([[# @LINE - 1]]): [--Wwarn=invalid-header] warning: accessing a field of an invalid header l1{{$}}
// CHECK-DAG: invalid-header-passed-on.p4([[# @LINE - 2]]): [--Wwarn=invalid-header] warning: accessing a field of an invalid header l2{{$}}
    }
}
control D(packet_out pkt, inout H hdr, in M meta, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr); }
}
PNA_NIC(P(), C(), D()) main;
