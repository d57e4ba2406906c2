// REQUIRES: p4include, pna-backend
// Meters: an indexed meter's attributes in their order and its primitive,
// the index first and the destination last; an execute whose colour nobody
// takes writes nothing. A direct meter takes its table's size and its
// reads' destination; a new table in front codes that field for the target
// and every action of its table starts by recoding it back. A direct
// meter that nothing attaches or executes is warned about and written
// nowhere.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s 2> %t/err.txt
// RUN: sed -e 's/"filename" : "[^"]*"/"filename" : ""/' -e 's/"program" : "[^"]*"/"program" : ""/' %t/out.json > %t/norm.json
// RUN: diff %S/Inputs/meters.json %t/norm.json
// RUN: FileCheck %s < %t/err.txt
// CHECK: warning: C.loose: Direct meter not used; ignoring
// CHECK-NOT: error:
#include <core.p4>
#include <pna.p4>

header eth_t { bit<48> dst; bit<48> src; bit<16> type; }
struct headers_t { eth_t eth; }
struct meta_t { bit<32> idx; PNA_MeterColor_t color; PNA_MeterColor_t direct_color; }

parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.eth); transition accept; }
}

control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    Meter<bit<32>>(256, PNA_MeterType_t.BYTES) m;
    DirectMeter(PNA_MeterType_t.PACKETS) dm;
    DirectMeter(PNA_MeterType_t.BYTES) loose;
    action meter_it() {
        meta.color = m.execute(meta.idx);
        m.execute(meta.idx);
        meta.direct_color = dm.execute();
    }
    action meter_more() {
        meta.direct_color = dm.execute();
    }
    table t {
        key = { hdr.eth.dst: exact; }
        actions = { meter_it; meter_more; }
        pna_direct_meter = dm;
        size = 512;
    }
    apply { t.apply(); }
}

control D(packet_out pkt, inout headers_t hdr, in meta_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.eth); }
}

PNA_NIC(P(), C(), D()) main;
