// REQUIRES: p4include, pna-backend
// A table's direct counter must be a DirectCounter: an indirect Counter
// named there would count nothing for the table, so it is refused at the
// property, as the meter property refuses a meter that is not direct. One
// made in place there is refused the same way.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %not %qzm-pna -o %t/out.json %s 2>&1 | FileCheck --implicit-check-not=error: %s
// RUN: test ! -e %t/out.json
// The P4Runtime files check the property twice, and say so once.
// RUN: %not %qzm-pna -o %t/out.json --p4runtime-files %t/p4info.txt %s 2>&1 | FileCheck --check-prefix=P4RT --implicit-check-not=error: %s
// P4RT: indirect-counter-as-direct.p4([[# @LINE+24]]): [--Werror=expected] error: Expected a direct counter: hits
// CHECK: indirect-counter-as-direct.p4([[# @LINE+23]]): [--Werror=unexpected] error: pna_direct_counter: Unexpected type Counter<bit<32>, bit<8>> for property
// RUN: %not %qzm-pna -DINLINE -o %t/out.json %s 2>&1 | FileCheck --check-prefix=INLINE --implicit-check-not=error: %s
// RUN: test ! -e %t/out.json
// INLINE: indirect-counter-as-direct.p4([[# @LINE+18]]): [--Werror=unexpected] error: pna_direct_counter: Unexpected type Counter<bit<32>, bit<8>> for property
#include <core.p4>
#include <pna.p4>
header h_t { bit<8> a; }
struct headers_t { h_t h; }
struct metadata_t { }
parser P(packet_in pkt, out headers_t hdr, inout metadata_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}
control C(inout headers_t hdr, inout metadata_t meta,
          in pna_main_input_metadata_t istd, inout pna_main_output_metadata_t ostd) {
    Counter<bit<32>, bit<8>>(64, PNA_CounterType_t.PACKETS) hits;
    action fwd(PortId_t port) { send_to_port(port); }
    table t {
        key = { hdr.h.a : exact; }
        actions = { fwd; NoAction; }
#ifdef INLINE
        pna_direct_counter = Counter<bit<32>, bit<8>>(16, PNA_CounterType_t.PACKETS);
#else
        pna_direct_counter = hits;
#endif
    }
    apply { t.apply(); }
}
control D(packet_out pkt, inout headers_t hdr, in metadata_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}
PNA_NIC(P(), C(), D()) main;
