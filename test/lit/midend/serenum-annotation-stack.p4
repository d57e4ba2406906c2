// REQUIRES: p4include
// A header whose field annotation names a serializable enum member, used
// both alone and as the element of a stack. The enum goes before the enum
// conversion; the stack type canonicalised before it must not stand for
// the one built after, whose element no longer names the enum (it used to
// end in "Cannot find declaration for Tag").
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s 2>&1 | FileCheck --allow-empty --check-prefix=QUIET %s
// QUIET-NOT: {{.}}
// RUN: FileCheck %s < %t/out.json
// CHECK: "header_stacks" : [
// CHECK-NEXT: {
// CHECK-NEXT: "name" : "s",
// CHECK-NEXT: "id" : 0,
// CHECK-NEXT: "header_type" : "h_t",
// CHECK-NEXT: "size" : 2,
#include <core.p4>
#include <pna.p4>

enum bit<8> Tag { A = 1, B = 2 }
header h_t {
    @field_list(Tag.B) bit<8> f;
}
struct headers_t { h_t h; h_t[2] s; }
struct meta_t { }

parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.h);
        pkt.extract(hdr.s.next);
        transition accept;
    }
}

control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    apply { hdr.s[0].f = hdr.h.f + 1; }
}

control D(packet_out pkt, inout headers_t hdr, in meta_t meta, in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.h);
        pkt.emit(hdr.s);
    }
}

PNA_NIC(P(), C(), D()) main;
