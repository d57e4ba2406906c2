// REQUIRES: p4include, pna-backend
// The headers, the metadata and the standard metadata are laid out by the
// fields of their types, an instance or scalar per field: metadata of the
// headers' type, or of a standard metadata type, would be the same storage
// as those, so that m.h.a = 7 would write hdr.h.a. Such a program is
// refused at the parameter, and writes no pipeline description.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %not %qzm-pna -DSAME -o %t/out.json %s 2>&1 | FileCheck --check-prefix=SAME %s --implicit-check-not=error:
// RUN: %not %qzm-pna -DSCALAR -o %t/out.json %s 2>&1 | FileCheck --check-prefix=SAME %s --implicit-check-not=error:
// RUN: %not %qzm-pna -DSTD -o %t/out.json %s 2>&1 | FileCheck --check-prefix=STD %s --implicit-check-not=error:
// RUN: %not test -e %t/out.json
// SAME: shared-interface-types.p4([[# @LINE+19]]): [--Werror=unsupported] error: m: VESKA lays out the headers and the metadata by the fields of their types: metadata of the headers' type both_t would be the same storage as the headers, and a write to a field of m would change the same field of hdr
// STD: shared-interface-types.p4([[# @LINE+18]]): [--Werror=unsupported] error: m: VESKA lays out the metadata by the fields of its type, as it does the standard metadata: metadata of type pna_main_output_metadata_t would be the same storage as the standard metadata of that type
#include <core.p4>
#include <pna.p4>
header h_t { bit<8> a; bit<8> b; }
#ifdef SCALAR
struct both_t { h_t h; bit<8> v; }
#else
struct both_t { h_t h; }
#endif
#ifdef STD
#define M_T pna_main_output_metadata_t
#define WRITE_M m.class_of_service = 5
#define READ_M (bit<8>)m.class_of_service
#else
#define M_T both_t
#define WRITE_M m.h.setValid(); m.h.a = 7
#define READ_M m.h.a
#endif
parser P(packet_in pkt, out both_t hdr, inout M_T m,
         in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); WRITE_M; transition accept; }
}
control C(inout both_t hdr, inout M_T m, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    apply { ostd.class_of_service = 3; hdr.h.b = READ_M; }
}
control D(packet_out pkt, inout both_t hdr, in M_T m, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}
PNA_NIC(P(), C(), D()) main;
