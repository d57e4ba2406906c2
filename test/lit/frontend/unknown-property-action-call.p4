// REQUIRES: p4include, pna-backend
// A table property the target does not know may call an action the table
// does not list (a property of another target, say): the property is warned
// about and ignored, and the action keeps the parameters its own uses bind. This stopped the
// front end with an internal error when the table had a default action.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s 2>&1 | FileCheck %s --implicit-check-not=error --implicit-check-not=warning:
// RUN: %qzm-pna -DARGUMENT -o %t/arg.json %s 2>&1 | FileCheck %s --implicit-check-not=error
// CHECK: unknown-property-action-call.p4({{2[48]}}): [--Wwarn=ignore-prop] warning: Unknown table property: vendor_empty_group_action
// RUN: %veska-json-check %t/out.json
// RUN: %veska-json-check %t/arg.json
#include <core.p4>
#include <pna.p4>
header h_t { bit<8> a; }
struct H { h_t h; }
struct M { }
parser P(packet_in pkt, out H hdr, inout M meta, in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}
control C(inout H hdr, inout M meta, in pna_main_input_metadata_t istd, inout pna_main_output_metadata_t ostd) {
    action a() { send_to_port((PortId_t)1); }
#ifdef ARGUMENT
    action b(inout bit<8> x) { x = x + 1; }
    table t { key = { hdr.h.a : exact; } actions = { a; } default_action = a(); vendor_empty_group_action = b(hdr.h.a); }
    table u { key = { hdr.h.a : exact; } actions = { b(hdr.h.a); } }
#else
    action b() { }
    table t { key = { hdr.h.a : exact; } actions = { a; } default_action = a(); vendor_empty_group_action = b(); }
#endif
#ifdef ARGUMENT
    apply { t.apply(); u.apply(); }
#else
    apply { t.apply(); }
#endif
}
control D(packet_out pkt, inout H hdr, in M meta, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}
PNA_NIC(P(), C(), D()) main;
