// REQUIRES: p4include, pna-backend
// An instance of the wrong extern as a table's implementation is refused at
// the property that names it, the line to mend; the instance's declaration
// is shown after it. With an action profile the program compiles.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -DPROFILE -o %t/out.json %s 2> %t/err.txt
// RUN: test ! -s %t/err.txt
// RUN: %veska-json-check %t/out.json
// RUN: %not %qzm-pna -o %t/bad.json %s 2>&1 | FileCheck --implicit-check-not=error: %s
// CHECK: ([[# @LINE + 29]]): [--Werror=unexpected] error: DirectCounter<...>: unexpected type for implementation
// CHECK-NEXT: pna_implementation = dc;
// CHECK: ([[# @LINE + 18]])
// CHECK-NEXT: DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS) dc;
#include <core.p4>
#include <pna.p4>

header eth_t { bit<48> dst; bit<48> src; bit<16> type; }
struct H { eth_t eth; }
struct M { bit<8> x; }

parser P(packet_in pkt, out H hdr, inout M m, in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.eth); transition accept; }
}

control C(inout H hdr, inout M m, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
#ifdef PROFILE
    ActionProfile(128) prof;
#else
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS) dc;
#endif
    action a1(bit<8> v) { m.x = v; }
    table t {
        key = { hdr.eth.dst: exact; }
        actions = { a1; }
#ifdef PROFILE
        pna_implementation = prof;
#else
        pna_implementation = dc;
#endif
    }
    apply { t.apply(); }
}

control D(packet_out pkt, inout H hdr, in M m, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.eth); }
}

PNA_NIC(P(), C(), D()) main;
