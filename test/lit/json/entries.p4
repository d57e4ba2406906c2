// REQUIRES: p4include, pna-backend
// Constant entries on wide and boolean keys: a 48-bit range's default value
// spans the whole width, a 128-bit prefix of 64 bits, a boolean in a ternary
// key with a mask of all ones.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s
// RUN: sed -E 's#"filename" : "[^"]*/#"filename" : "#' %t/out.json | FileCheck %s
#include <core.p4>
#include <pna.p4>

header h_t { bit<48> mac; bit<128> addr; bit<8> x; }
struct headers_t { h_t h; }
struct meta_t { bool flag; }

parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}

control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    action hit() { hdr.h.x = 1; }
    table wide {
        key = { hdr.h.mac: range; meta.flag: ternary; hdr.h.addr: lpm; }
        actions = { hit; }
        const entries = {
            (_, true, 0x20010db8000000000000000000000000 &&& 0xffffffffffffffff0000000000000000): hit();
        }
    }
    apply { wide.apply(); }
}

control D(packet_out pkt, inout headers_t hdr, in meta_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}

PNA_NIC(P(), C(), D()) main;
// CHECK: "name" : "C.wide",
// CHECK: "max_size" : 1,
// CHECK: "entries" : [
// CHECK-NEXT: {
// CHECK-NEXT: "source_info" : {
// CHECK-NEXT: "filename" : "entries.p4",
// CHECK-NEXT: "line" : 27,
// CHECK-NEXT: "column" : 12,
// CHECK-NEXT: "source_fragment" : "(_, true, 0x20010db8000000000000000000000000 &&& 0xffffffffffffffff0000000000000000): hit()"
// CHECK-NEXT: },
// CHECK-NEXT: "match_key" : [
// CHECK-NEXT: {
// CHECK-NEXT: "match_type" : "range",
// CHECK-NEXT: "start" : "0x000000000000",
// CHECK-NEXT: "end" : "0xffffffffffff"
// CHECK-NEXT: },
// CHECK-NEXT: {
// CHECK-NEXT: "match_type" : "ternary",
// CHECK-NEXT: "key" : "0x01",
// CHECK-NEXT: "mask" : "0x01"
// CHECK-NEXT: },
// CHECK-NEXT: {
// CHECK-NEXT: "match_type" : "lpm",
// CHECK-NEXT: "key" : "0x20010db8000000000000000000000000",
// CHECK-NEXT: "prefix_length" : 64
// CHECK-NEXT: }
// CHECK-NEXT: ],
// CHECK-NEXT: "action_entry" : {
// CHECK-NEXT: "action_id" : 1,
// CHECK-NEXT: "action_data" : []
// CHECK-NEXT: },
// CHECK-NEXT: "priority" : 1
// CHECK-NEXT: }
// CHECK-NEXT: ]
