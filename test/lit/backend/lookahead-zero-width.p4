// REQUIRES: p4include, pna-backend
// A lookahead of no bits (bit<0>, or a type naming it) reads nothing and
// cannot fail: as a statement, or kept in a variable nothing reads, it has
// no operation, and no temporary of width 0 is made for it, at every
// optimisation level.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s 2>&1 | FileCheck --check-prefix=WARN --implicit-check-not=error: --implicit-check-not=warning: %s
// RUN: %veska-json-check %t/out.json
// RUN: FileCheck %s < %t/out.json
// RUN: %qzm-pna -O0 -o %t/out0.json %s 2>&1 | FileCheck --check-prefix=WARN --implicit-check-not=error: --implicit-check-not=warning: %s
// RUN: %veska-json-check %t/out0.json
// RUN: FileCheck %s < %t/out0.json
// WARN: lookahead-zero-width.p4([[#@LINE+24]]): [--Wwarn=unused] warning: 'z' is unused
// CHECK-NOT:  "tmp
// CHECK:      "name" : "start",
// CHECK-NEXT: "id" : 0,
// CHECK-NEXT: "parser_ops" : [
// CHECK-NEXT:   {
// CHECK-NEXT:     "parameters" : [
// CHECK-NEXT:       {
// CHECK-NEXT:         "type" : "regular",
// CHECK-NEXT:         "value" : "h"
// CHECK-NEXT:       }
// CHECK-NEXT:     ],
// CHECK-NEXT:     "op" : "extract"
// CHECK-NEXT:   }
// CHECK-NEXT: ],
#include <core.p4>
#include <pna.p4>
typedef bit<0> zero_t;
header h_t { bit<8> a; }
struct H { h_t h; }
struct M { }
parser P(packet_in pkt, out H hdr, inout M meta, in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.lookahead<bit<0>>();
        bit<0> z = pkt.lookahead<bit<0>>();
        pkt.lookahead<zero_t>();
        pkt.extract(hdr.h);
        transition accept;
    }
}
control C(inout H hdr, inout M meta, in pna_main_input_metadata_t istd, inout pna_main_output_metadata_t ostd) {
    apply { send_to_port((PortId_t)32w1); }
}
control D(packet_out pkt, inout H hdr, in M meta, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr); }
}
PNA_NIC(P(), C(), D()) main;
