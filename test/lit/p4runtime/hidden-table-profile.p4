// REQUIRES: p4include
// An action profile lists the tables that use it by id; a hidden table is
// not in the P4Info, so the profile does not name it (its id referred to no
// table).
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
    ActionProfile(8) ap;
    action set(bit<8> v) { hdr.h.b = v; }
    @hidden table internal_t {
        key = { hdr.h.a : exact; }
        actions = { set; }
        pna_implementation = ap;
    }
    table visible_t {
        key = { hdr.h.b : exact; }
        actions = { set; }
        pna_implementation = ap;
    }
    apply { internal_t.apply(); visible_t.apply(); }
}
control D(packet_out pkt, inout H hdr, in M m, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}
PNA_NIC(P(), C(), D()) main;

// CHECK: tables {
// CHECK-NEXT: preamble {
// CHECK-NEXT: id: [[VISIBLE:[0-9]+]]
// CHECK-NEXT: name: "C.visible_t"
// CHECK-NOT: tables {
// CHECK: action_profiles {
// CHECK: name: "C.ap"
// CHECK: table_ids: [[VISIBLE]]
// CHECK-NOT: table_ids
