// REQUIRES: p4include, pna-backend
// A program without a package instance named main (none at all, or one
// misnamed) fails with an error that says so, and writes nothing.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %not %qzm-pna -o %t/none.json %s 2>&1 | FileCheck %s
// RUN: test ! -e %t/none.json
// RUN: %not %qzm-pna -DMISNAMED -o %t/misnamed.json %s 2>&1 | FileCheck --check-prefixes=CHECK,MISNAMED %s
// RUN: test ! -e %t/misnamed.json
// The P4Runtime files, asked for, look for the instance first: that it is
// missing is said once.
// RUN: %not %qzm-pna --p4runtime-files %t/none.txtpb -o %t/p4rt.json %s 2>&1 | FileCheck --check-prefix=P4RT %s
// RUN: %not %qzm-pna --p4runtime-entries-files %t/entries.json -o %t/p4rt2.json %s 2>&1 | FileCheck --check-prefix=P4RT %s
// RUN: test ! -e %t/p4rt.json && test ! -e %t/p4rt2.json
#include <core.p4>
#include <pna.p4>

header eth_t { bit<48> dst; bit<48> src; bit<16> type; }
struct headers_t { eth_t eth; }
struct meta_t { }

parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.eth); transition accept; }
}
control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    apply { }
}
control D(packet_out pkt, inout headers_t hdr, in meta_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.eth); }
}

#ifdef MISNAMED
// MISNAMED: no-main.p4([[#@LINE+1]]): [--Wwarn=unused] warning: 'mian' is unused
PNA_NIC(P(), C(), D()) mian;
#endif
// CHECK: [--Wwarn=missing] warning: Program does not contain a `main' module
// CHECK-NEXT: [--Werror=not-found] error: no `main' package instance: there is nothing to compile
// P4RT: [--Wwarn=missing] warning: Program does not contain a `main' module
// P4RT-NEXT: [--Wwarn=missing] warning: Program does not contain a main module, so P4Info's 'pkg_info' field will not be set
// P4RT-NEXT: [--Werror=not-found] error: no `main' package instance: there is nothing to compile
