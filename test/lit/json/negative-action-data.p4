// REQUIRES: p4include, pna-backend
// Negative values of signed action parameters, in constant entries, default
// actions and the table a direct call is given at -O0: written as their two's
// complement at the parameter's width, as negative keys are; the target's
// loader cannot read a negative hexadecimal number.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s
// RUN: %veska-json-check %t/out.json
// RUN: FileCheck %s < %t/out.json
// RUN: %qzm-pna -O0 -DDIRECT -o %t/direct.json %s
// RUN: %veska-json-check %t/direct.json
// RUN: FileCheck --check-prefix=DIRECT %s < %t/direct.json
#include <core.p4>
#include <pna.p4>
header a_t { bit<8> k; int<8> x; int<16> y; bit<8> z; }
struct H { a_t a; }
struct M { }
parser P(packet_in pkt, out H hdr, inout M meta, in pna_main_parser_input_metadata_t istd) {
  state start { pkt.extract(hdr.a); transition accept; }
}
control C(inout H hdr, inout M meta, in pna_main_input_metadata_t istd, inout pna_main_output_metadata_t ostd) {
  action set(int<8> v, int<16> w, bit<8> u) { hdr.a.x = v; hdr.a.y = w; hdr.a.z = u; }
  table t {
    key = { hdr.a.k : exact; }
    actions = { set; }
    const entries = { 8w1 : set(-3, -300, 7); 8w2 : set(-128, 5, 255); }
    default_action = set(-5, -1, 0);
  }
  apply {
#ifdef DIRECT
    set(-3, -2, 1);
#else
    t.apply();
#endif
    send_to_port((PortId_t)32w1);
  }
}
control D(packet_out pkt, inout H hdr, in M meta, in pna_main_output_metadata_t ostd) { apply { pkt.emit(hdr.a); } }
PNA_NIC(P(), C(), D()) main;
// CHECK: "name" : "C.t",
// CHECK: "default_entry" : {
// CHECK: "action_data" : ["0xfb", "0xffff", "0x0"],
// CHECK: "entries" : [
// CHECK: "action_data" : ["0xfd", "0xfed4", "0x7"]
// CHECK: "action_data" : ["0x80", "0x5", "0xff"]
// DIRECT: "default_entry" : {
// DIRECT: "action_data" : ["0xfd", "0xfffe", "0x1"],
