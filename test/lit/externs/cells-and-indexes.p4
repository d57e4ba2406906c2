// REQUIRES: p4include, pna-backend
// The target makes a Counter, Meter or Register with the cells it is given
// and checks no index: an instance without cells, and a constant index past the last
// cell, would make every such call write outside the array. Both are
// refused, and no pipeline description is written. The last cell and a
// run-time index are taken.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %not %qzm-pna -DPAST -o %t/past.json %s 2> %t/past.txt
// RUN: test ! -e %t/past.json
// RUN: FileCheck --check-prefix=PAST --implicit-check-not=error: %s < %t/past.txt
// PAST: error: hits.count(8): index 8 is out of range: C.hits has 8 cells
// RUN: %not %qzm-pna -DPAST_METER -o %t/past.json %s 2> %t/meter.txt
// RUN: test ! -e %t/past.json
// RUN: FileCheck --check-prefix=METER --implicit-check-not=error: %s < %t/meter.txt
// METER: error: rate.execute(200): index 200 is out of range: C.rate has 200 cells
// So is one of a meter whose colour nobody takes, as a counter's is.
// RUN: %not %qzm-pna -DPAST_METER_UNUSED -o %t/past.json %s 2> %t/unused.txt
// RUN: test ! -e %t/past.json
// RUN: FileCheck --check-prefix=UNUSED --implicit-check-not=error: %s < %t/unused.txt
// UNUSED: error: rate.execute(200): index 200 is out of range: C.rate has 200 cells
// RUN: %not %qzm-pna -DPAST_WRITE -o %t/past.json %s 2> %t/write.txt
// RUN: test ! -e %t/past.json
// RUN: FileCheck --check-prefix=WRITE --implicit-check-not=error: %s < %t/write.txt
// WRITE: error: cells.write(200, 5): index 200 is out of range: C.cells has 16 cells
// RUN: %not %qzm-pna -DPAST_READ -o %t/past.json %s 2> %t/read.txt
// RUN: test ! -e %t/past.json
// RUN: FileCheck --check-prefix=READ --implicit-check-not=error: %s < %t/read.txt
// READ: error: cells.read(16): index 16 is out of range: C.cells has 16 cells
// A negative index of a signed type is before the first cell.
// RUN: %not %qzm-pna -DNEGATIVE -o %t/past.json %s 2> %t/negative.txt
// RUN: test ! -e %t/past.json
// RUN: FileCheck --check-prefix=NEGATIVE --implicit-check-not=error: %s < %t/negative.txt
// NEGATIVE: error: below.count(-1): index -1 is out of range: C.below has 8 cells
// RUN: %not %qzm-pna -DEMPTY -o %t/empty.json %s 2> %t/empty.txt
// RUN: test ! -e %t/empty.json
// RUN: FileCheck --check-prefix=EMPTY --implicit-check-not=error: %s < %t/empty.txt
// EMPTY: (59): [--Werror=invalid] error: 0: the number of cells of C.hits must be positive
// EMPTY: (60): [--Werror=invalid] error: NO_CELLS: the number of cells of C.rate must be positive
// RUN: %qzm-pna -o %t/ok.json %s 2> %t/ok.txt
// RUN: test ! -s %t/ok.txt
#include <core.p4>
#include <pna.p4>

header eth_t { bit<48> dst; bit<48> src; bit<16> type; }
struct headers_t { eth_t eth; }
struct meta_t { PNA_MeterColor_t colour; bit<8> idx; bit<32> value; }

parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.eth); transition accept; }
}

#ifdef EMPTY
const bit<32> NO_CELLS = 0;
#endif
control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
#ifdef EMPTY
    Counter<bit<32>, bit<4>>(0, PNA_CounterType_t.PACKETS) hits;
    Meter<bit<8>>(NO_CELLS, PNA_MeterType_t.BYTES) rate;
#else
    Counter<bit<32>, bit<4>>(8, PNA_CounterType_t.PACKETS) hits;
    Meter<bit<8>>(200, PNA_MeterType_t.BYTES) rate;
#endif
    Register<bit<32>, bit<8>>(16) cells;
#ifdef NEGATIVE
    Counter<bit<32>, int<4>>(8, PNA_CounterType_t.PACKETS) below;
#endif
    apply {
        hits.count((bit<4>)meta.idx);
        meta.colour = rate.execute(meta.idx);
#ifndef EMPTY
        hits.count(7);
        meta.colour = rate.execute(199);
        cells.write(15, meta.value);
        meta.value = cells.read(15);
#endif
        cells.write(meta.idx, meta.value);
        meta.value = cells.read(meta.idx);
#ifdef PAST_WRITE
        cells.write(200, 5);
#endif
#ifdef PAST_READ
        meta.value = cells.read(16);
#endif
#ifdef PAST
        hits.count(8);
#endif
#ifdef PAST_METER
        meta.colour = rate.execute(200);
#endif
#ifdef PAST_METER_UNUSED
        rate.execute(200);
#endif
#ifdef NEGATIVE
        below.count(-1);
#endif
        if (meta.colour == PNA_MeterColor_t.RED) hdr.eth.type = 0;
        send_to_port((PortId_t)0);
    }
}

control D(packet_out pkt, inout headers_t hdr, in meta_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.eth); }
}

PNA_NIC(P(), C(), D()) main;
