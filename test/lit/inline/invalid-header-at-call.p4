// REQUIRES: p4include, pna-backend
// A function or an action called directly is right for any valid header it
// is given: where a call may pass an invalid one, the warning stands at that
// call (each call on its own), with the field access in the callee after it.
// A call given a header known to be valid draws none. A control's copy of
// its parameter is named as the parameter was written.
// RUN: %qzm-pna -o %t.json %s 2>&1 | FileCheck %s --implicit-check-not=warning:
#include <core.p4>
#include <pna.p4>
header h_t { bit<8> a; bit<8> b; }
struct H { h_t h; }
struct M { }
void f(inout h_t h) { h.a = 1; }
action g(inout h_t h) { h.b = 2; }
control Sub(inout h_t s) { apply { s.a = 3; } }
parser P(packet_in pkt, out H hdr, inout M meta, in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}
control C(inout H hdr, inout M meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    Sub() sub;
    apply {
        if (hdr.h.isValid()) { f(hdr.h); }
        h_t t;
        if (hdr.h.b == 1) { t = hdr.h; }
        f(t);
// CHECK: invalid-header-at-call.p4([[# @LINE - 1]]): [--Wwarn=invalid-header] warning: f(t): accessing a field of a potentially invalid header h
// CHECK: invalid-header-at-call.p4([[# @LINE - 15]])
// CHECK-NEXT: void f(inout h_t h) { h.a = 1; }
        h_t u;
        f(u);
// CHECK: invalid-header-at-call.p4([[# @LINE - 1]]): [--Wwarn=invalid-header] warning: f(u): accessing a field of an invalid header h
        g(t);
// CHECK: invalid-header-at-call.p4([[# @LINE - 1]]): [--Wwarn=invalid-header] warning: g(t): accessing a field of a potentially invalid header h
// CHECK: invalid-header-at-call.p4([[# @LINE - 21]])
// CHECK-NEXT: action g(inout h_t h) { h.b = 2; }
// CHECK: invalid-header-at-call.p4([[# @LINE - 22]]): [--Wwarn=invalid-header] warning: accessing a field of a potentially invalid header s{{$}}
        sub.apply(t);
        sub.apply(hdr.h);
        hdr.h = t;
    }
}
control D(packet_out pkt, inout H hdr, in M meta, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr); }
}
PNA_NIC(P(), C(), D()) main;
