// REQUIRES: p4include, pna-backend
// Every "actions" entry has a name of its own: an action that a table
// lists keeps its control-plane name (in the table's "actions" and
// "next_tables" too, and in P4Info), while its copy made for a direct call,
// with other parameters, takes its own name.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json --p4runtime-files %t/p4info.txtpb %s
// RUN: FileCheck %s < %t/out.json
// RUN: FileCheck --check-prefix=P4INFO %s < %t/p4info.txtpb
#include <core.p4>
#include <pna.p4>
header h_t { bit<8> a; }
struct headers_t { h_t h; }
struct meta_t { bit<8> m; }
parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}
control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    action set(bit<8> v) { meta.m = v; }
    action only_called() { hdr.h.a = 1; }
    table t { key = { hdr.h.a: exact; } actions = { set; } }
    apply {
        if (hdr.h.a == 7) { set(3); }
        only_called();
        switch (t.apply().action_run) { set: { hdr.h.a = 2; } default: { } }
    }
}
control D(packet_out pkt, inout headers_t hdr, in meta_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}
PNA_NIC(P(), C(), D()) main;

// CHECK:      "actions" : [
// CHECK:          "name" : "C.set",
// CHECK-NEXT:     "id" : [[SET:[0-9]+]],
// CHECK-NEXT:     "runtime_data" : [
// CHECK-NEXT:       {
// CHECK-NEXT:         "name" : "v",
// CHECK:          "name" : "set_{{[0-9]+}}",
// CHECK-NEXT:     "id" : {{[0-9]+}},
// CHECK-NEXT:     "runtime_data" : [],
// CHECK:          "name" : "C.only_called",
// CHECK-NEXT:     "id" : {{[0-9]+}},
// CHECK-NEXT:     "runtime_data" : [],
// CHECK:      "pipelines" : [
// CHECK:          "name" : "C.t",
// CHECK:          "action_ids" : [[[SET]], 0],
// CHECK-NEXT:     "actions" : ["C.set", "NoAction"],
// CHECK:          "next_tables" : {
// CHECK-NEXT:       "C.set" :
// P4INFO:      name: "C.set"
// P4INFO-NEXT: alias: "set"
// P4INFO-NOT:  name: "set_
