// REQUIRES: p4include
// The target's meters take no colour in: a colour-aware execute of a meter
// or of a direct meter, assigned or not, is refused at the call, shown with
// its own arguments only (a colour constant as the number of the lowered
// enum), and no pipeline description is written.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %not %qzm-pna -o %t/out.json %s 2>&1 | FileCheck %s
// RUN: test ! -e %t/out.json
#include <core.p4>
#include <pna.p4>

header h_t { bit<8> idx; bit<8> mark; }
struct headers_t { h_t h; }
struct meta_t { PNA_MeterColor_t colour; }

parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.h);
        transition accept;
    }
}

control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    Meter<bit<8>>(16, PNA_MeterType_t.BYTES) m;
    DirectMeter(PNA_MeterType_t.PACKETS) dm;
    action police() {
        // CHECK-DAG: colour-aware-meters.p4([[#@LINE+1]]): [--Werror=unsupported] error: dm.execute(meta.colour): the target's direct meters are colour-blind; a colour-aware execute is not supported
        meta.colour = dm.execute(meta.colour);
        // CHECK-DAG: colour-aware-meters.p4([[#@LINE+1]]): [--Werror=unsupported] error: dm.execute(PNA_MeterColor_t.YELLOW): the target's direct meters are colour-blind
        dm.execute(PNA_MeterColor_t.YELLOW);
    }
    table t {
        key = { hdr.h.mark : exact; }
        actions = { police; }
        pna_direct_meter = dm;
    }
    apply {
        // CHECK-DAG: colour-aware-meters.p4([[#@LINE+1]]): [--Werror=unsupported] error: m.execute(hdr.h.idx, meta.colour): the target's meters are colour-blind; a colour-aware execute is not supported
        meta.colour = m.execute(hdr.h.idx, meta.colour);
        // CHECK-DAG: colour-aware-meters.p4([[#@LINE+1]]): [--Werror=unsupported] error: m.execute(hdr.h.idx, PNA_MeterColor_t.RED): the target's meters are colour-blind
        m.execute(hdr.h.idx, PNA_MeterColor_t.RED);
        t.apply();
    }
}

control D(packet_out pkt, inout headers_t hdr, in meta_t meta, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}

PNA_NIC(P(), C(), D()) main;
