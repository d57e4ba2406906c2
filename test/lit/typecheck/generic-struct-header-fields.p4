// REQUIRES: p4include, pna-backend
// A generic struct at type arguments is a header field when its fields are
// bits there, also inside another struct, and is refused at the field as
// written when they are not (no name the compiler makes for the type).
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s 2> %t/err.txt
// RUN: test ! -s %t/err.txt
// RUN: %veska-json-check %t/out.json
// RUN: %not %qzm-pna -DBAD -o %t/bad.json %s 2>&1 | FileCheck %s --implicit-check-not=Pair_ --implicit-check-not=G_bit8 --implicit-check-not="Compiler Bug"
// RUN: test ! -e %t/bad.json
#include <core.p4>
#include <pna.p4>
struct Pair<T> { T a; T b; }
struct Q<T> { T x; }
struct S { Pair<bit<4>> p; }
header G<T> { Pair<T> p; }
header h_t { S s; Q<Pair<bit<4>>> q; bit<8> z; }
#ifdef BAD
header one_t { bit<8> a; }
header b1_t { Pair<one_t> p; }
// CHECK-DAG: generic-struct-header-fields.p4([[# @LINE-1]]): [--Werror=type-error] error: Field 'p' of 'header b1_t' cannot have type 'struct Pair<...>'
header b2_t { G<bit<8>> g; }
// CHECK-DAG: generic-struct-header-fields.p4([[# @LINE-1]]): [--Werror=type-error] error: Field 'g' of 'header b2_t' cannot have type 'header G<...>'
struct W { Q<Pair<one_t>> q; }
header b3_t { W w; }
// CHECK-DAG: generic-struct-header-fields.p4([[# @LINE-1]]): [--Werror=type-error] error: Field 'w' of 'header b3_t' cannot have type 'struct W'
header_union u_t { Pair<bit<8>> p; }
// CHECK-DAG: generic-struct-header-fields.p4([[# @LINE-1]]): [--Werror=type-error] error: Field 'p' of 'header_union u_t' cannot have type 'struct Pair<...>'
struct headers_t { h_t h; G<bit<8>> g; b1_t b1; b2_t b2; b3_t b3; u_t u; }
#else
struct headers_t { h_t h; G<bit<8>> g; }
#endif
struct metadata_t { bit<8> m; }
parser P(packet_in pkt, out headers_t hdr, inout metadata_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); pkt.extract(hdr.g); transition accept; }
}
control C(inout headers_t hdr, inout metadata_t meta,
          in pna_main_input_metadata_t istd, inout pna_main_output_metadata_t ostd) {
    apply { hdr.h.z = (bit<8>)hdr.h.s.p.b + (bit<8>)hdr.h.q.x.a + hdr.g.p.a; }
}
control D(packet_out pkt, inout headers_t hdr, in metadata_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); pkt.emit(hdr.g); }
}
PNA_NIC(P(), C(), D()) main;
