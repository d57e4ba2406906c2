// REQUIRES: p4include, pna-backend
// Header types and union types are known by their control-plane names in
// "header_types", "header_union_types" and the instances: two types under
// one name annotation are refused, where the first one's layout was used
// for both.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %not %qzm-pna -DTYPES -o %t/out.json %s 2>&1 | FileCheck --check-prefix=TYPES %s
// RUN: %not %qzm-pna -DUNIONS -o %t/out.json %s 2>&1 | FileCheck --check-prefix=UNIONS %s
// A type of pna.p4 that the program's name repeats is named second.
// RUN: %not %qzm-pna -DSYSTEM -o %t/out.json %s 2>&1 | FileCheck --check-prefix=SYSTEM %s
// RUN: %not test -e %t/out.json
// TYPES: header-names.p4([[# @LINE+23]]): [--Werror=duplicate] error: header X: conflicting control plane name: header X
// TYPES: header-names.p4([[# @LINE+21]])
// UNIONS: header-names.p4([[# @LINE+23]]): [--Werror=duplicate] error: header_union U: conflicting control plane name: header_union U
// UNIONS: header-names.p4([[# @LINE+21]])
// SYSTEM: header-names.p4([[# @LINE+19]]): [--Werror=duplicate] error: header pna_main_input_metadata_t: conflicting control plane name: struct pna_main_input_metadata_t
// SYSTEM-NEXT: @name("pna_main_input_metadata_t") header b_t {
// SYSTEM: pna.p4({{[0-9]+}})
// SYSTEM-NEXT: struct pna_main_input_metadata_t {
#include <core.p4>
#include <pna.p4>
#ifdef TYPES
#define B_NAME @name("X")
#elif defined(SYSTEM)
#define B_NAME @name("pna_main_input_metadata_t")
#else
#define B_NAME
#endif
#ifdef UNIONS
#define U_NAME @name("U")
#else
#define U_NAME
#endif
@name("X") header a_t { bit<8> a; }
B_NAME header b_t { bit<32> a; }
U_NAME header_union u_t { a_t a; b_t b; }
U_NAME header_union v_t { b_t b; a_t a; }
struct meta_t { bit<8> x; }
struct headers_t { a_t a; b_t b; u_t u; v_t v; }
parser P(packet_in pkt, out headers_t hdr, inout meta_t meta, in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.a); pkt.extract(hdr.b); pkt.extract(hdr.u.a); pkt.extract(hdr.v.b); transition accept; }
}
control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd, inout pna_main_output_metadata_t ostd) {
    apply { hdr.b.a = hdr.b.a + 1; }
}
control D(packet_out pkt, inout headers_t hdr, in meta_t meta, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr); }
}
PNA_NIC(P(), C(), D()) main;
