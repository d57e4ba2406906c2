// REQUIRES: p4include
// An extern specialised with a type no method may return (int) is refused at
// the type argument, once: the constructor's check of the same
// specialisation does not repeat the error at the methods' declarations.
// RUN: %not %qzm-pna -o %t.json %s 2>&1 | FileCheck %s --implicit-check-not=pna.p4
// RUN: %not test -e %t.json
// CHECK-NOT:  {{^}}[--W
// CHECK:      specialized-return-type.p4([[# @LINE+11]]): [--Werror=type-error] error: int: illegal return type for method
// CHECK-NEXT: Hash<int>(PNA_HashAlgorithm_t.CRC16) h;
// CHECK-NEXT: {{^     \^\^\^$}}
// CHECK:      specialized-return-type.p4([[# @LINE+8]]): [--Werror=type-error] error: Error while analyzing Hash<...>
// CHECK-NOT:  {{^}}[--W
// CHECK:      specialized-return-type.p4([[# @LINE+7]]): [--Werror=type-error] error: int: illegal return type for method
// CHECK-NEXT: Register<int, bit<8>>(16) r;
// CHECK:      specialized-return-type.p4([[# @LINE+5]]): [--Werror=type-error] error: Error while analyzing Register<...>
// CHECK-NOT:  {{^}}[--W
#include <core.p4>
#include <pna.p4>
Hash<int>(PNA_HashAlgorithm_t.CRC16) h;
Register<int, bit<8>>(16) r;

header h_t { bit<8> a; }
struct headers_t { h_t h; }
struct meta_t { }

parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}

control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    apply { }
}

control D(packet_out pkt, inout headers_t hdr, in meta_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}

PNA_NIC(P(), C(), D()) main;
