// REQUIRES: p4include, pna-backend
// pna_idle_timeout takes a mode of PNA_IdleTimeout_t, with or without the
// P4Runtime files: a Boolean, a number or a member of another enumeration is
// refused at the value.
// RUN: %qzm-pna -o %t.json %s 2>&1 | FileCheck --allow-empty --check-prefix=OK %s
// OK-NOT: {{.}}
// RUN: %not %qzm-pna -DVALUE=true -o %t.json %s 2>&1 | FileCheck -DVALUE=true %s
// RUN: %not %qzm-pna -DVALUE=1 -o %t.json %s 2>&1 | FileCheck -DVALUE=1 %s
// RUN: %not %qzm-pna -DVALUE=PNA_CounterType_t.PACKETS -o %t.json %s 2>&1 | FileCheck -DVALUE=PNA_CounterType_t.PACKETS %s
// A member of an enumeration the target holds as numbers is quoted as written.
// RUN: %not %qzm-pna -DVALUE=PNA_MeterColor_t.RED -o %t.json %s 2>&1 | FileCheck -DVALUE=PNA_MeterColor_t.RED %s
// With the P4Runtime files too (they said "Unexpected value pna_idle_timeout",
// naming the property, and left AUTO_DELETE out of the modes).
// RUN: %qzm-pna -o %t.json --p4runtime-files %t.txtpb %s 2>&1 | FileCheck --allow-empty --check-prefix=OK %s
// RUN: %not %qzm-pna -DVALUE=1 -o %t.json --p4runtime-files %t.txtpb %s 2>&1 | FileCheck -DVALUE=1 %s
// RUN: %not %qzm-pna -DVALUE=PNA_CounterType_t.PACKETS -o %t.json --p4runtime-files %t.txtpb %s 2>&1 | FileCheck -DVALUE=PNA_CounterType_t.PACKETS %s
// RUN: %not %qzm-pna -DVALUE=meta.x -o %t.json --p4runtime-files %t.txtpb %s 2>&1 | FileCheck -DVALUE=meta.x %s
// RUN: %not %qzm-pna -DVALUE=hdr -o %t.json --p4runtime-files %t.txtpb %s 2>&1 | FileCheck -DVALUE=hdr %s
// CHECK: idle-timeout-modes.p4({{[0-9]+}}): [--Werror=expected] error: [[VALUE]]: expected a member of PNA_IdleTimeout_t (NO_TIMEOUT, NOTIFY_CONTROL or AUTO_DELETE)
// CHECK-NOT: error
#include <core.p4>
#include <pna.p4>
#ifndef VALUE
#define VALUE PNA_IdleTimeout_t.NOTIFY_CONTROL
#endif
header eth_t { bit<48> dst; bit<48> src; bit<16> type; }
struct hdr_t { eth_t eth; }
struct meta_t { bit<32> x; }
parser P(packet_in pkt, out hdr_t hdr, inout meta_t meta, in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.eth); transition accept; }
}
control C(inout hdr_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    table t {
        key = { hdr.eth.dst : exact; }
        actions = { NoAction; }
        pna_idle_timeout = VALUE;
    }
    apply { t.apply(); }
}
control D(packet_out pkt, inout hdr_t hdr, in meta_t meta, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.eth); }
}
PNA_NIC(P(), C(), D()) main;
