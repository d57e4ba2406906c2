// REQUIRES: p4include, pna-backend
// An out parameter an action called directly leaves unset is reported at the
// parameter, once: the copy back of the variable the parameter became read
// it at the same place ("o may be uninitialized"), which no noWarn of the
// parameter's warning silenced.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s 2>&1 | FileCheck %s --implicit-check-not=warning:
// RUN: %veska-json-check %t/out.json
#include <core.p4>
#include <pna.p4>
header e_t { bit<8> v; }
struct H { e_t x; }
struct M { bit<8> m; bit<8> n; }
parser P(packet_in pkt, out H hdr, inout M meta, in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.x); transition accept; }
}
control C(inout H hdr, inout M meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
// CHECK: action-out-parameter-warning.p4([[# @LINE+3]]): [--Wwarn=unused] warning: 'o' is unused
// CHECK: action-out-parameter-warning.p4([[# @LINE+4]]): [--Wwarn=unused] warning: 'o' is unused
// CHECK: action-out-parameter-warning.p4([[# @LINE+1]]): [--Wwarn=uninitialized-out-param] warning: out parameter 'o' may be uninitialized when 'ac' terminates
    action ac(out bit<8> o, in bit<8> i) { hdr.x.v = i; }
    @noWarn("uninitialized-out-param")
    action quiet(out bit<8> o) { }
    apply {
        bit<8> unset;
        ac(meta.m, 1);
        quiet(meta.n);
        hdr.x.v = hdr.x.v + unset;
// CHECK: action-out-parameter-warning.p4([[# @LINE-1]]): [--Wwarn=uninitialized-use] warning: unset may be uninitialized
    }
}
control D(packet_out pkt, inout H hdr, in M meta, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.x); }
}
PNA_NIC(P(), C(), D()) main;
