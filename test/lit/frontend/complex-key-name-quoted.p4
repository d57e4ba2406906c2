// REQUIRES: p4include
// A complex key without a name is refused quoting the key as written: a
// call of a generic function named the copy made for its types (id_0). One
// error for each key: a comparison with a literal was reported at the literal
// too (the cast the type check put around it).
// RUN: %not %qzm-pna %s 2>&1 | FileCheck %s --implicit-check-not=error:
// CHECK: complex-key-name-quoted.p4([[# @LINE + 14]]): [--Werror=expected] error: id(hdr.eth.type): Complex key expression requires a @name annotation
// CHECK: complex-key-name-quoted.p4([[# @LINE + 13]]): [--Werror=expected] error: id(hdr.eth.dst): Complex key expression requires a @name annotation
// CHECK: complex-key-name-quoted.p4([[# @LINE + 13]]): [--Werror=expected] error: meta.x + 1: Complex key expression requires a @name annotation
// CHECK: complex-key-name-quoted.p4([[# @LINE + 13]]): [--Werror=expected] error: meta.x == 1: Complex key expression requires a @name annotation
#include <core.p4>
#include <pna.p4>
header eth_t { bit<48> dst; bit<48> src; bit<16> type; }
struct H { eth_t eth; }
struct M { bit<32> x; }

T id<T>(in T x) { return x; }

control C(inout H hdr, inout M meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    table t { key = { id(hdr.eth.type) : exact; id(hdr.eth.dst) : exact;
                      meta.x + 1 : exact;
                      meta.x == 1 : exact; } actions = { NoAction; } }
    apply { t.apply(); }
}
parser P(packet_in pkt, out H hdr, inout M meta, in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.eth); transition accept; }
}
control D(packet_out pkt, inout H hdr, in M meta, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.eth); }
}
PNA_NIC(P(), C(), D()) main;
