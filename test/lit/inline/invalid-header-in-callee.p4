// REQUIRES: p4include, pna-backend
// Where the callee itself reads an invalid header (an out parameter, which
// comes in invalid whatever the call passes, or a local one), the warning
// stands once in the callee's body, though the front end looks at the
// callee again after inlining it. An action called directly from another
// action with the caller's invalid local is warned about once, at the call.
// A call passing two invalid headers is warned about for each.
// RUN: %qzm-pna -o %t.json %s 2>&1 | FileCheck %s "--implicit-check-not=invalid-header] warning:"
#include <core.p4>
#include <pna.p4>
header h_t { bit<8> a; bit<8> b; }
struct H { h_t h; h_t g; }
struct M { }
void mk(out h_t h) { h.a = 1; }
// CHECK-DAG: invalid-header-in-callee.p4([[# @LINE - 1]]): [--Wwarn=invalid-header] warning: accessing a field of an invalid header h{{$}}
action amk(out h_t h) { h.b = 2; }
// CHECK-DAG: invalid-header-in-callee.p4([[# @LINE - 1]]): [--Wwarn=invalid-header] warning: accessing a field of an invalid header h{{$}}
void f(inout h_t x) { h_t loc; x.b = loc.b; }
// CHECK-DAG: invalid-header-in-callee.p4([[# @LINE - 1]]): [--Wwarn=invalid-header] warning: accessing a field of an invalid header loc{{$}}
void f2(inout h_t x, inout h_t y) { x.a = 1; y.b = 2; }
action ia(inout h_t h) { h.a = 2; }
action oa() { h_t loc; ia(loc); }
// CHECK-DAG: invalid-header-in-callee.p4([[# @LINE - 1]]): [--Wwarn=invalid-header] warning: ia(loc): accessing a field of an invalid header h{{$}}
parser P(packet_in pkt, out H hdr, inout M meta, in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); pkt.extract(hdr.g); transition accept; }
}
control C(inout H hdr, inout M meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    apply {
        mk(hdr.h);
        amk(hdr.g);
        if (hdr.h.isValid()) { f(hdr.h); }
        oa();
        hdr.h.setInvalid();
        hdr.g.setInvalid();
        f2(hdr.h, hdr.g);
// CHECK-DAG: invalid-header-in-callee.p4([[# @LINE - 1]]): [--Wwarn=invalid-header] warning: f2(hdr.h, hdr.g): accessing a field of an invalid header x{{$}}
// CHECK-DAG: invalid-header-in-callee.p4([[# @LINE - 2]]): [--Wwarn=invalid-header] warning: f2(hdr.h, hdr.g): accessing a field of an invalid header y{{$}}
    }
}
control D(packet_out pkt, inout H hdr, in M meta, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr); }
}
PNA_NIC(P(), C(), D()) main;
