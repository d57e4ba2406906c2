// REQUIRES: p4include
// An extern specialised with a type no method may return (int) is refused at
// the type argument, and each method it reaches is refused at its
// declaration: no diagnostic goes without a position.
// RUN: %not %qzm-pna -o %t.json %s 2>&1 | FileCheck %s
// RUN: %not test -e %t.json
// CHECK-NOT:  {{^}}[--W
// CHECK:      specialized-return-type.p4([[# @LINE+10]]): [--Werror=type-error] error: int: illegal return type for method
// CHECK-NOT:  {{^}}[--W
// CHECK:      pna.p4({{[0-9]+}}): [--Werror=type-error] error: int: illegal return type for method
// CHECK-NEXT: O get_hash<D>(in D data);
// CHECK-NOT:  {{^}}[--W
// CHECK:      pna.p4({{[0-9]+}}): [--Werror=type-error] error: int: illegal return type for method
// CHECK-NEXT: O get_hash<T, D>(in T base, in D data, in T max);
// CHECK-NOT:  {{^}}[--W
#include <core.p4>
#include <pna.p4>
Hash<int>(PNA_HashAlgorithm_t.CRC16) h;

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
