// REQUIRES: p4include, pna-backend
// Constant entries on sliced keys: the target looks the whole field up under
// the slice's mask, so every value, mask and bound sits at the slice's place
// in the field, at the field's width, and a prefix also counts the field's
// bits above the slice.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s
// RUN: FileCheck %s < %t/out.json
#include <core.p4>
#include <pna.p4>

header h_t { bit<16> a; bit<16> b; bit<32> c; bit<32> d; }
struct headers_t { h_t h; }
struct meta_t { }

parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}

control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    action hit() { hdr.h.a = 1; }
    table sliced {
        key = {
            hdr.h.a[15:8]  : exact   @name("a");
            hdr.h.b[11:4]  : ternary @name("b");
            hdr.h.c[23:0]  : lpm     @name("c");
            hdr.h.d[31:16] : range   @name("d");
        }
        actions = { hit; }
        const entries = {
            (0x12, 0x30 &&& 0xf0, 0x123400 &&& 0xffff00, 0x0100 .. 0x01ff) : hit();
            (0xab, 0x7f, 0xabcdef, 0x0200) : hit();
            (0x01, _, _, _) : hit();
        }
    }
    apply { sliced.apply(); }
}

control D(packet_out pkt, inout headers_t hdr, in meta_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}

PNA_NIC(P(), C(), D()) main;
// CHECK: "name" : "a",
// CHECK-NEXT: "target" : ["h", "a"],
// CHECK-NEXT: "mask" : "0xff00"
// CHECK: "name" : "c",
// CHECK-NEXT: "target" : ["h", "c"],
// CHECK-NEXT: "mask" : "0x00ffffff"
// CHECK: "entries" : [
// CHECK: "match_key" : [
// CHECK-NEXT: {
// CHECK-NEXT: "match_type" : "exact",
// CHECK-NEXT: "key" : "0x1200"
// CHECK-NEXT: },
// CHECK-NEXT: {
// CHECK-NEXT: "match_type" : "ternary",
// CHECK-NEXT: "key" : "0x0300",
// CHECK-NEXT: "mask" : "0x0f00"
// CHECK-NEXT: },
// CHECK-NEXT: {
// CHECK-NEXT: "match_type" : "lpm",
// CHECK-NEXT: "key" : "0x00123400",
// CHECK-NEXT: "prefix_length" : 24
// CHECK-NEXT: },
// CHECK-NEXT: {
// CHECK-NEXT: "match_type" : "range",
// CHECK-NEXT: "start" : "0x01000000",
// CHECK-NEXT: "end" : "0x01ff0000"
// CHECK-NEXT: }
// CHECK-NEXT: ],
// CHECK: "match_key" : [
// CHECK-NEXT: {
// CHECK-NEXT: "match_type" : "exact",
// CHECK-NEXT: "key" : "0xab00"
// CHECK-NEXT: },
// CHECK-NEXT: {
// CHECK-NEXT: "match_type" : "ternary",
// CHECK-NEXT: "key" : "0x07f0",
// CHECK-NEXT: "mask" : "0x0ff0"
// CHECK-NEXT: },
// CHECK-NEXT: {
// CHECK-NEXT: "match_type" : "lpm",
// CHECK-NEXT: "key" : "0x00abcdef",
// CHECK-NEXT: "prefix_length" : 32
// CHECK-NEXT: },
// CHECK-NEXT: {
// CHECK-NEXT: "match_type" : "range",
// CHECK-NEXT: "start" : "0x02000000",
// CHECK-NEXT: "end" : "0x02000000"
// CHECK-NEXT: }
// CHECK-NEXT: ],
// CHECK: "match_key" : [
// CHECK-NEXT: {
// CHECK-NEXT: "match_type" : "exact",
// CHECK-NEXT: "key" : "0x0100"
// CHECK-NEXT: },
// CHECK-NEXT: {
// CHECK-NEXT: "match_type" : "ternary",
// CHECK-NEXT: "key" : "0x0000",
// CHECK-NEXT: "mask" : "0x0000"
// CHECK-NEXT: },
// CHECK-NEXT: {
// CHECK-NEXT: "match_type" : "lpm",
// CHECK-NEXT: "key" : "0x00000000",
// CHECK-NEXT: "prefix_length" : 0
// CHECK-NEXT: },
// CHECK-NEXT: {
// CHECK-NEXT: "match_type" : "range",
// CHECK-NEXT: "start" : "0x00000000",
// CHECK-NEXT: "end" : "0xffff0000"
// CHECK-NEXT: }
// CHECK-NEXT: ],
