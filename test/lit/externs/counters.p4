// REQUIRES: p4include, pna-backend
// Counters: an indexed counter's array, its instance with the size at its
// parameter's width and the counter type's code, and its primitive (after
// the jump over it for an index past the last cell); a
// direct counter is bound to the table that names it, and its call writes
// nothing; one that no table names is warned about and left out.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s 2> %t/err.txt
// RUN: sed -e 's/"filename" : "[^"]*"/"filename" : ""/' -e 's/"program" : "[^"]*"/"program" : ""/' %t/out.json > %t/norm.json
// RUN: diff %S/Inputs/counters.json %t/norm.json
// RUN: FileCheck %s < %t/err.txt
// CHECK: warning: C.spare: Direct counter not used; ignoring
// CHECK-NOT: error:
#include <core.p4>
#include <pna.p4>

header eth_t { bit<48> dst; bit<48> src; bit<16> type; }
struct headers_t { eth_t eth; }
struct meta_t { bit<32> idx; }

parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.eth); transition accept; }
}

control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    Counter<bit<32>, bit<32>>(1024, PNA_CounterType_t.PACKETS) c;
    DirectCounter<bit<32>>(PNA_CounterType_t.BYTES) dc;
    DirectCounter<bit<32>>(PNA_CounterType_t.PACKETS_AND_BYTES) spare;
    action count_it() { c.count(meta.idx); dc.count(); }
    action other() { }
    table t {
        key = { hdr.eth.dst: exact; }
        actions = { count_it; other; }
        pna_direct_counter = dc;
        size = 512;
    }
    apply { t.apply(); }
}

control D(packet_out pkt, inout headers_t hdr, in meta_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.eth); }
}

PNA_NIC(P(), C(), D()) main;
