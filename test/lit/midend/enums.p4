// REQUIRES: p4include
// Plain enums become bit<32>, their members the constants 0, 1, 2 in
// declaration order; of pna.p4's enums only the three the back end reads
// as numbers are lowered. The declarations stay.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -T convertEnums:2 --top4 MidEnd_.*_ConvertEnums --dump %t %s 2>&1 | FileCheck --check-prefix=LOG %s
// LOG: Converting enum PNA_MeterColor_t to bit<32>
// LOG: Converting enum Color to bit<32>
// LOG-NOT: Converting enum
// RUN: FileCheck %s --input-file %t/enums-0001-P4::VESKA::PnaNicMidEnd_*_ConvertEnums.p4
#include <core.p4>
#include <pna.p4>

enum Color { Red, Green, Blue }
struct meta_t {
    Color color;
    PNA_MeterColor_t mc;
}
header h_t { bit<32> f; }
struct headers_t { h_t h; }

// CHECK:      enum Color {
// CHECK:      struct meta_t {
// CHECK-NEXT:     bit<32> color;
// CHECK-NEXT:     bit<32> mc;

parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.h);
        transition accept;
    }
}

// CHECK-LABEL: control C(
// CHECK:         Counter<bit<32>, bit<8>>({{.*}}4, PNA_CounterType_t.PACKETS) packets_0;
// CHECK:         meta.color = 32w1;
// CHECK-NEXT:    if (meta.color == 32w2) {
// CHECK-NEXT:        meta.mc = 32w2;
control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    Counter<bit<32>, bit<8>>(4, PNA_CounterType_t.PACKETS) packets;
    apply {
        meta.color = Color.Green;
        if (meta.color == Color.Blue) {
            meta.mc = PNA_MeterColor_t.YELLOW;
        }
        packets.count(0);
    }
}

control D(packet_out pkt, inout headers_t hdr, in meta_t meta, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}

PNA_NIC(P(), C(), D()) main;
