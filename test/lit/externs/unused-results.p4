// REQUIRES: p4include, pna-backend
// Extern calls whose result nobody takes: a register read, a random draw
// and a hash whose destination is overwritten, and a direct meter whose
// colour is. Each passes and writes nothing, and the table whose meter
// no action takes the colour of is warned about and runs no meter.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s 2> %t/err.txt
// RUN: FileCheck --check-prefix=WARN %s < %t/err.txt
// RUN: %not grep "error:" %t/err.txt
// RUN: FileCheck %s < %t/out.json
// WARN: warning: C.t: no action takes the colour of direct meter C.dm; the meter is left out
// WARN-NOT: warning:
#include <core.p4>
#include <pna.p4>

header eth_t { bit<48> dst; bit<48> src; bit<16> type; }
struct headers_t { eth_t eth; }
struct meta_t { bit<8> m; PNA_MeterColor_t c; bit<16> h; }

parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.eth); transition accept; }
}

control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    Register<bit<8>, bit<8>>(128) reg;
    Random<bit<8>>(1, 9) rnd;
    Hash<bit<16>>(PNA_HashAlgorithm_t.CRC16) hash;
    DirectMeter(PNA_MeterType_t.PACKETS) dm;
    action a() {
        meta.c = dm.execute();
        meta.c = PNA_MeterColor_t.GREEN;
        meta.m = reg.read(1);
        meta.m = rnd.read();
        meta.h = hash.get_hash(hdr.eth.src);
        meta.h = 7;
        meta.m = 5;
    }
    table t { actions = { a; } default_action = a(); pna_direct_meter = dm; }
    apply { t.apply(); }
}

control D(packet_out pkt, inout headers_t hdr, in meta_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.eth); }
}

PNA_NIC(P(), C(), D()) main;

// CHECK:      "meter_arrays" : [],
// CHECK:      "name" : "C.a",
// CHECK-NOT:  "op" : "_
// CHECK-NOT:  "type" : "register"
// CHECK:      "name" : "C.t",
// CHECK:      "direct_meters" : null,
