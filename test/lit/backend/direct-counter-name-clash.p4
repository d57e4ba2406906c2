// REQUIRES: p4include, pna-backend
// A direct counter or meter is a counter or meter array of the NIC: it may
// share its name neither with another array of its kind nor with an extern
// instance, which the NIC's loader refuses or would keep as a second
// object that the program's calls reach. A direct counter and a direct
// meter of one name are arrays of two kinds, which the NIC loads.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %not %qzm-pna -o %t/out.json %s 2>&1 | FileCheck --implicit-check-not=error: %s
// RUN: %not %qzm-pna -DMETER -o %t/out.json %s 2>&1 | FileCheck --check-prefix=METER --implicit-check-not=error: %s
// RUN: %not %qzm-pna -DTWO -o %t/out.json %s 2>&1 | FileCheck --check-prefix=TWO --implicit-check-not=error: %s
// RUN: test ! -e %t/out.json
// RUN: %qzm-pna -DBOTH -o %t/both.json %s 2>&1 | FileCheck --allow-empty --check-prefix=BOTH %s
// RUN: %veska-json-check %t/both.json
// BOTH-NOT: {{error|warning}}
#include <core.p4>
#include <pna.p4>

header h_t { bit<8> a; }
struct H { h_t h; }
struct M { bool red; bit<16> v; }
parser P(packet_in pkt, out H hdr, inout M m, in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}
control C(inout H hdr, inout M m, in pna_main_input_metadata_t istd, inout pna_main_output_metadata_t ostd) {
#ifdef METER
    @name("x") DirectMeter(PNA_MeterType_t.PACKETS) dm;
// METER: direct-counter-name-clash.p4([[#@LINE+1]]): [--Werror=duplicate] error: C.x: conflicting control plane name: C.x
    @name("x") Hash<bit<16>>(PNA_HashAlgorithm_t.CRC16) hh;
    action a() { m.red = dm.execute() == PNA_MeterColor_t.RED; }
    table t { key = { hdr.h.a: exact; } actions = { a; } default_action = a(); pna_direct_meter = dm; }
    apply { t.apply(); m.v = hh.get_hash(hdr.h.a); }
#elif defined(TWO)
    // Two counters under one name, each on its own table.
    @name(".y") DirectCounter<bit<32>>(PNA_CounterType_t.PACKETS) dc1;
// TWO: direct-counter-name-clash.p4([[#@LINE+1]]): [--Werror=duplicate] error: .y: conflicting control plane name: .y
    @name(".y") DirectCounter<bit<32>>(PNA_CounterType_t.PACKETS) dc2;
    action a() { dc1.count(); }
    action b() { dc2.count(); }
    table t { key = { hdr.h.a: exact; } actions = { a; } default_action = a(); pna_direct_counter = dc1; }
    table u { key = { hdr.h.a: exact; } actions = { b; } default_action = b(); pna_direct_counter = dc2; }
    apply { t.apply(); u.apply(); }
#elif defined(BOTH)
    @name(".x") DirectCounter<bit<32>>(PNA_CounterType_t.PACKETS) dc;
    @name(".x") DirectMeter(PNA_MeterType_t.PACKETS) dm;
    action a() { dc.count(); m.red = dm.execute() == PNA_MeterColor_t.RED; }
    table t { key = { hdr.h.a: exact; } actions = { a; } default_action = a();
              pna_direct_counter = dc; pna_direct_meter = dm; }
    apply { t.apply(); }
#else
    @name(".x") DirectCounter<bit<32>>(PNA_CounterType_t.PACKETS) dc;
// CHECK: direct-counter-name-clash.p4([[#@LINE+1]]): [--Werror=duplicate] error: .x: conflicting control plane name: .x
    @name(".x") Counter<bit<32>, bit<8>>(256, PNA_CounterType_t.PACKETS) c;
    action a() { dc.count(); }
    table t { key = { hdr.h.a: exact; } actions = { a; } default_action = a(); pna_direct_counter = dc; }
    apply { c.count(hdr.h.a); t.apply(); }
#endif
}
control D(packet_out pkt, inout H hdr, in M m, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}
PNA_NIC(P(), C(), D()) main;
