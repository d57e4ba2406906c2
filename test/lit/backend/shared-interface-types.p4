// REQUIRES: p4include, pna-backend
// The headers and the metadata are laid out by the fields of their types, an
// instance or scalar per field: metadata of the headers' type would be the
// same storage as the headers, so that m.h.a = 7 would write hdr.h.a. Such a
// program is refused at the parameter, and writes no pipeline description.
// One empty struct for both shares nothing and compiles.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %not %qzm-pna -DSAME -o %t/out.json %s 2>&1 | FileCheck --check-prefix=SAME %s --implicit-check-not=error:
// RUN: %not %qzm-pna -DSCALAR -o %t/out.json %s 2>&1 | FileCheck --check-prefix=SAME %s --implicit-check-not=error:
// RUN: %not test -e %t/out.json
// RUN: %qzm-pna -DEMPTY -o %t/empty.json %s 2>&1 | FileCheck --allow-empty --check-prefix=EMPTY %s
// RUN: %veska-json-check %t/empty.json
// EMPTY-NOT: {{.}}
// SAME: shared-interface-types.p4([[# @LINE+23]]): [--Werror=unsupported] error: m: VESKA lays out the headers and the metadata by the fields of their types: metadata of the headers' type both_t would be the same storage as the headers, and a write to a field of m would change the same field of hdr
#include <core.p4>
#include <pna.p4>
header h_t { bit<8> a; bit<8> b; }
#ifdef SCALAR
struct both_t { h_t h; bit<8> v; }
#elif defined(EMPTY)
struct both_t { }
#else
struct both_t { h_t h; }
#endif
#ifdef EMPTY
#define WRITE_M
#define USE send_to_port((PortId_t)1)
#define EMIT
#define EXTRACT
#else
#define WRITE_M m.h.setValid(); m.h.a = 7
#define USE hdr.h.b = m.h.a
#define EMIT pkt.emit(hdr.h)
#define EXTRACT pkt.extract(hdr.h)
#endif
#define M_T both_t
parser P(packet_in pkt, out both_t hdr, inout M_T m,
         in pna_main_parser_input_metadata_t istd) {
    state start { EXTRACT; WRITE_M; transition accept; }
}
control C(inout both_t hdr, inout M_T m, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    apply { ostd.class_of_service = 3; USE; }
}
control D(packet_out pkt, inout both_t hdr, in M_T m, in pna_main_output_metadata_t ostd) {
    apply { EMIT; }
}
PNA_NIC(P(), C(), D()) main;
