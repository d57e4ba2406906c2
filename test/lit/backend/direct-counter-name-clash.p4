// REQUIRES: p4include, pna-backend
// A direct counter is a counter array of the NIC as an indirect counter is:
// the two may not share a name, which the NIC's loader refuses.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %not %qzm-pna -o %t/out.json %s 2>&1 | FileCheck --implicit-check-not=error: %s
// RUN: test ! -e %t/out.json
// CHECK: direct-counter-name-clash.p4([[#@LINE+12]]): [--Werror=duplicate] error: .x: conflicting control plane name: .x
#include <core.p4>
#include <pna.p4>

header h_t { bit<8> a; }
struct H { h_t h; }
struct M { }
parser P(packet_in pkt, out H hdr, inout M m, in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}
control C(inout H hdr, inout M m, in pna_main_input_metadata_t istd, inout pna_main_output_metadata_t ostd) {
    @name(".x") DirectCounter<bit<32>>(PNA_CounterType_t.PACKETS) dc;
    @name(".x") Counter<bit<32>, bit<8>>(256, PNA_CounterType_t.PACKETS) c;
    action a() { dc.count(); }
    table t { key = { hdr.h.a: exact; } actions = { a; } default_action = a(); pna_direct_counter = dc; }
    apply { c.count(hdr.h.a); t.apply(); }
}
control D(packet_out pkt, inout H hdr, in M m, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}
PNA_NIC(P(), C(), D()) main;
