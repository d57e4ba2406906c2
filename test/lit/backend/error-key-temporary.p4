// REQUIRES: p4include, pna-backend
// A table key of type error that is no plain field (a constant, a choice)
// is read into a temporary of type error, which the NIC takes like any
// key; the temporary declared the error type again and the back end
// stopped ("Duplicate error"). A constant key is warned about once, quoted
// by its expression.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s 2>&1 | FileCheck --implicit-check-not=warning: --implicit-check-not=error: %s
// RUN: %veska-json-check %t/out.json
// CHECK: error-key-temporary.p4([[# @LINE+17]]): [--Wwarn=ignore-prop] warning: error.NoError: constant key element
#include <core.p4>
#include <pna.p4>
header h_t { bit<8> a; }
struct H { h_t h; }
struct M { error er; }
parser P(packet_in pkt, out H hdr, inout M meta, in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}
control C(inout H hdr, inout M meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    action set(bit<8> v) { hdr.h.a = v; }
    table chosen {
        key = { (hdr.h.a == 1 ? error.NoError : istd.parser_error) : exact @name("k"); }
        actions = { set; }
    }
    table fixed {
        key = { error.NoError : exact @name("k"); }
        actions = { set; }
        default_action = set(1);
    }
    apply { chosen.apply(); fixed.apply(); }
}
control D(packet_out pkt, inout H hdr, in M meta, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}
PNA_NIC(P(), C(), D()) main;
