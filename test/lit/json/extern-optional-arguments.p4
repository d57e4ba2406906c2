// REQUIRES: p4include, pna-backend
// An extern the program declares, with an `@optional` constructor parameter:
// an instance that leaves it out (declared, or made as a constructor
// argument) gets no attribute for it, one that gives it (by position or by
// name, in any order) gets it after the others, in the order of the
// parameters; a call leaving out an `@optional` method parameter passes the
// arguments it has, named ones in parameter order.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s 2>&1 | FileCheck --check-prefix=MSG --allow-empty %s
// RUN: FileCheck %s < %t/out.json
// MSG-NOT: {{error|warning}}
#include <core.p4>
#include <pna.p4>

extern Gauge {
    Gauge(bit<8> size, @optional bit<8> mode);
    void poke(in bit<8> v, @optional in bit<8> w);
}

header h_t { bit<8> a; }
struct headers_t { h_t h; }
struct meta_t { }

parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}

control Poker()(Gauge g) { apply { g.poke(5); } }

control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    Gauge(3) plain;
    Gauge(4, 1) moded;
    Gauge(mode = 2, size = 5) named;
    Poker(Gauge(6)) poker;
    apply {
        poker.apply();
        plain.poke(1);
        moded.poke(w = 3, v = 2);
        named.poke(v = 4);
    }
}

control D(packet_out pkt, inout headers_t hdr, in meta_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}

PNA_NIC(P(), C(), D()) main;

// CHECK: "op" : "_Gauge_poke",
// CHECK: "value" : "C.plain"
// CHECK-NEXT: },
// CHECK-NEXT: {
// CHECK-NEXT: "type" : "hexstr",
// CHECK-NEXT: "value" : "0x01"
// CHECK-NEXT: }
// CHECK-NEXT: ],
// CHECK: "op" : "_Gauge_poke",
// CHECK: "value" : "C.moded"
// CHECK: "value" : "0x02"
// CHECK: "value" : "0x03"
// CHECK-NEXT: }
// CHECK-NEXT: ],
// CHECK: "op" : "_Gauge_poke",
// CHECK: "value" : "C.named"
// CHECK-NEXT: },
// CHECK-NEXT: {
// CHECK-NEXT: "type" : "hexstr",
// CHECK-NEXT: "value" : "0x04"
// CHECK-NEXT: }
// CHECK-NEXT: ],
// CHECK: "extern_instances" : [
// CHECK: "name" : "C.plain",
// CHECK: "attribute_values" : [
// CHECK-NEXT: {
// CHECK-NEXT: "name" : "size",
// CHECK-NEXT: "type" : "hexstr",
// CHECK-NEXT: "value" : "0x3"
// CHECK-NEXT: }
// CHECK-NEXT: ]
// CHECK: "name" : "C.moded",
// CHECK: "name" : "size",
// CHECK-NEXT: "type" : "hexstr",
// CHECK-NEXT: "value" : "0x4"
// CHECK-NEXT: },
// CHECK-NEXT: {
// CHECK-NEXT: "name" : "mode",
// CHECK-NEXT: "type" : "hexstr",
// CHECK-NEXT: "value" : "0x1"
// CHECK: "name" : "C.named",
// CHECK: "name" : "size",
// CHECK-NEXT: "type" : "hexstr",
// CHECK-NEXT: "value" : "0x5"
// CHECK-NEXT: },
// CHECK-NEXT: {
// CHECK-NEXT: "name" : "mode",
// CHECK-NEXT: "type" : "hexstr",
// CHECK-NEXT: "value" : "0x2"
// CHECK: "name" : "C.poker.g",
// CHECK: "attribute_values" : [
// CHECK-NEXT: {
// CHECK-NEXT: "name" : "size",
// CHECK-NEXT: "type" : "hexstr",
// CHECK-NEXT: "value" : "0x6"
// CHECK-NEXT: }
// CHECK-NEXT: ]
