// REQUIRES: p4include, pna-backend
// Without optimisation the actions declared outside the controls stay there
// (NoAction of core.p4), and the tables
// name them: the P4Info once stopped at "Looking up symbol 'NoAction'
// without adding it to the table". It lists them as the optimised
// compile does.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -O0 -o %t/o0.json --p4runtime-files %t/o0.txtpb %s
// RUN: %qzm-pna -o %t/o1.json --p4runtime-files %t/o1.txtpb %s
// RUN: diff %t/o0.txtpb %t/o1.txtpb
// RUN: FileCheck %s < %t/o0.txtpb
// CHECK: name: "NoAction"
// CHECK: name: "C.mark"
#include <core.p4>
#include <pna.p4>

header h_t { bit<8> a; bit<8> b; }
struct headers_t { h_t h; }
struct meta_t { bit<8> m; }

parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}
control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    action mark(bit<8> v) { hdr.h.a = v; }
    table t {
        key = { hdr.h.a : lpm; }
        actions = { mark; NoAction; }
    }
    apply { t.apply(); }
}
control D(packet_out pkt, inout headers_t hdr, in meta_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}
PNA_NIC(P(), C(), D()) main;
