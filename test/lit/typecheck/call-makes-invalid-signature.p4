// REQUIRES: p4include
// An argument that makes a generic method's parameter invalid (a string
// given to an `in` parameter of a type variable) is reported at the
// callee's declaration, in the include file, and then at the call.
// RUN: %not %qzm-pna -o %t.json %s 2>&1 | FileCheck %s
// CHECK: pna.p4({{[0-9]+}}): [--Werror=type-error] error: data: a parameter with type string cannot have a direction
// CHECK: call-makes-invalid-signature.p4([[# @LINE + 15]]): [--Werror=type-error] error: h.get_hash("abc"): the types of the arguments of this call make an invalid signature
// CHECK: core.p4({{[0-9]+}}): [--Werror=type-error] error: data: a parameter with type string cannot have a direction
// CHECK: call-makes-invalid-signature.p4([[# @LINE + 19]]): [--Werror=type-error] error: pkt.emit("abc"): the types of the arguments of this call make an invalid signature
#include <core.p4>
#include <pna.p4>
header eth_t { bit<48> dst; bit<48> src; bit<16> type; }
struct hdr_t { eth_t eth; }
struct meta_t { bit<16> y; }
parser P(packet_in pkt, out hdr_t hdr, inout meta_t meta, in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.eth); transition accept; }
}
control C(inout hdr_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    Hash<bit<16>>(PNA_HashAlgorithm_t.CRC16) h;
    apply {
        meta.y = h.get_hash("abc");
    }
}
control D(packet_out pkt, inout hdr_t hdr, in meta_t meta, in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.eth);
        pkt.emit("abc");
    }
}
PNA_NIC(P(), C(), D()) main;
