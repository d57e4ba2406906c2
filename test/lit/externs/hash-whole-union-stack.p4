// REQUIRES: p4include, pna-backend
// The target hashes and sums a list of fields: a whole header union, a
// whole header stack and an empty list have no such form, and each is
// refused saying which it is. A member of the union is a header like any.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %not %qzm-pna -o %t/out.json %s 2>&1 | FileCheck --implicit-check-not=error: %s
// CHECK: hash-whole-union-stack.p4([[# @LINE + 20]]): [--Werror=target-error] error: hdr.u: a header union cannot be hashed or summed as a whole on this target; list the fields of its headers
// CHECK: hash-whole-union-stack.p4([[# @LINE + 20]]): [--Werror=target-error] error: hdr.st: a header stack cannot be hashed or summed as a whole on this target; list the fields of its headers
// CHECK: hash-whole-union-stack.p4([[# @LINE + 20]]): [--Werror=target-error] error: {}: an empty list cannot be hashed or summed on this target
// RUN: test ! -e %t/out.json
#include <core.p4>
#include <pna.p4>

header h_t { bit<8> a; bit<16> b; bit<16> c; bit<16> d; bit<16> e; }
header x_t { bit<8> v; }
header y_t { bit<16> w; }
header_union u_t { x_t x; y_t y; }
struct H { h_t h; u_t u; x_t[2] st; }
struct M { bit<16> st; }
parser P(packet_in pkt, out H hdr, inout M m, in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); pkt.extract(hdr.u.x); transition accept; }
}
control C(inout H hdr, inout M m, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    Hash<bit<16>>(PNA_HashAlgorithm_t.CRC16) hh;
    apply {
        hdr.h.b = hh.get_hash(hdr.u);
        hdr.h.c = hh.get_hash(hdr.st);
        hdr.h.d = hh.get_hash({});
        hdr.h.e = hh.get_hash(hdr.u.x);
    }
}
control D(packet_out pkt, inout H hdr, in M m, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); pkt.emit(hdr.u); }
}
PNA_NIC(P(), C(), D()) main;
