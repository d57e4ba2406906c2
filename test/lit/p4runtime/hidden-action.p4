// REQUIRES: p4include
// A hidden action that a table the control plane sees lists is described
// all the same: the table refers to it by id (its id referred to no action).
// One that only a hidden table lists stays out.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna --p4runtime-files %t/p.txtpb %s
// RUN: FileCheck %s < %t/p.txtpb
#include <core.p4>
#include <pna.p4>
header h_t { bit<8> a; bit<8> b; }
struct H { h_t h; }
struct M { }
parser P(packet_in pkt, out H hdr, inout M m, in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}
control C(inout H hdr, inout M m, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    @hidden action mark() { hdr.h.b = 9; }
    @hidden action inner() { hdr.h.b = 7; }
    action set(bit<8> v) { hdr.h.b = v; }
    table t {
        key = { hdr.h.a : exact; }
        actions = { set; mark; }
        const default_action = mark();
    }
    @hidden table internal_t {
        key = { hdr.h.b : exact; }
        actions = { inner; }
        default_action = inner();
    }
    apply { t.apply(); internal_t.apply(); }
}
control D(packet_out pkt, inout H hdr, in M m, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}
PNA_NIC(P(), C(), D()) main;
// CHECK: tables {
// CHECK: name: "C.t"
// CHECK: action_refs {
// CHECK-NEXT: id: [[SET:[0-9]+]]
// CHECK: action_refs {
// CHECK-NEXT: id: [[MARK:[0-9]+]]
// CHECK: const_default_action_id: [[MARK]]
// CHECK-NOT: C.inner
// CHECK: actions {
// CHECK-NEXT: preamble {
// CHECK-NEXT: id: [[MARK]]
// CHECK-NEXT: name: "C.mark"
// CHECK-NOT: C.inner
// CHECK: actions {
// CHECK-NEXT: preamble {
// CHECK-NEXT: id: [[SET]]
// CHECK-NEXT: name: "C.set"
// CHECK-NOT: C.inner
