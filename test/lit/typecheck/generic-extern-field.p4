// REQUIRES: p4include
// A generic extern at type arguments is an instance, not a value: as the
// type of a struct or header field it is a type error at the field, as a
// plain extern is, where it stopped the compiler in def-use. A generic
// struct at type arguments stays a field type.
// RUN: %not %qzm-pna -o %t.json %s 2>&1 | FileCheck %s --implicit-check-not="Compiler Bug"
// RUN: %not %qzm-pna -DHEADER -o %t.json %s 2>&1 | FileCheck --check-prefix=HEADER %s --implicit-check-not="Compiler Bug"
// RUN: %not test -e %t.json
#include <core.p4>
#include <pna.p4>
struct Pair<T> { T x; T y; }
header h_t { bit<8> a; }
#ifdef HEADER
header g_t { bit<8> a; Register<bit<32>, bit<8>> r; }
// HEADER: generic-extern-field.p4([[# @LINE-1]]): [--Werror=type-error] error: Field 'r' of 'header g_t' cannot have type 'Register<...>'
struct headers_t { h_t h; g_t g; }
#else
struct headers_t { h_t h; }
#endif
struct metadata_t {
    Pair<bit<8>> p;
    Register<bit<32>, bit<8>> r;
// CHECK: generic-extern-field.p4([[# @LINE-1]]): [--Werror=type-error] error: Field 'r' of 'struct metadata_t' cannot have type 'Register<...>'
}
parser P(packet_in pkt, out headers_t hdr, inout metadata_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}
control C(inout headers_t hdr, inout metadata_t meta,
          in pna_main_input_metadata_t istd, inout pna_main_output_metadata_t ostd) {
    apply { hdr.h.a = meta.p.x; }
}
control D(packet_out pkt, inout headers_t hdr, in metadata_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}
PNA_NIC(P(), C(), D()) main;
