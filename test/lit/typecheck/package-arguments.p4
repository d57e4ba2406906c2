// REQUIRES: p4include
// Arguments that do not fit the main package's parameters (out of order,
// missing, a block of the wrong type) are reported at the instantiation the
// program wrote, not at the package's declaration in pna.p4, and show
// what the program wrote (type argument lists, an initializer).
// RUN: %not %qzm-pna -DORDER %s 2>&1 | FileCheck --check-prefix=ORDER %s
// RUN: %not %qzm-pna -DFEW %s 2>&1 | FileCheck --check-prefix=FEW %s
// RUN: %not %qzm-pna -DDIRECTION %s 2>&1 | FileCheck --check-prefix=DIRECTION %s
// RUN: %not %qzm-pna -DGENERIC %s 2>&1 | FileCheck --check-prefix=GENERIC %s
// RUN: %not %qzm-pna -DINIT %s 2>&1 | FileCheck --check-prefix=INIT %s
// ORDER-NOT:     pna.p4({{[0-9]+}}): [--Werror
// FEW-NOT:       pna.p4({{[0-9]+}}): [--Werror
// DIRECTION-NOT: pna.p4({{[0-9]+}}): [--Werror
#include <core.p4>
#include <pna.p4>

header eth_t { bit<48> dst; bit<48> src; bit<16> type; }
struct headers_t { eth_t eth; }
struct meta_t { bit<8> a; }

parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.eth); transition accept; }
}
#ifdef DIRECTION
control C(inout headers_t hdr, in meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
#else
control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
#endif
    apply { }
}
control D(packet_out pkt, inout headers_t hdr, in meta_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.eth); }
}

#if defined(ORDER)
// ORDER: package-arguments.p4([[#@LINE+3]]): [--Werror=type-error] error: 'main'
// ORDER: Cannot cast implicitly type 'parser P' to type 'control MainControlT'
// ORDER: Type of argument 'P' (parser P) does not match type of parameter 'main_control'
PNA_NIC(C(), P(), D()) main;
#elif defined(GENERIC)
control G<T>(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
             inout pna_main_output_metadata_t ostd) {
    apply { }
}
// GENERIC: package-arguments.p4([[#@LINE+2]]): [--Werror=type-error] error: 'main'
// GENERIC: Type argument lists <MH, MM> and <bit<8>> have different lengths
PNA_NIC(P(), G<bit<8>>(), D()) main;
#elif defined(INIT)
// INIT: package-arguments.p4([[#@LINE+1]]): [--Werror=type-error] error: {}: initializers only allowed for extern instances
PNA_NIC(P(), C(), D()) main = {};
#elif defined(FEW)
// FEW: package-arguments.p4([[#@LINE+2]]): [--Werror=type-error] error: 'main'
// FEW: main_deparser: No argument supplied for parameter
PNA_NIC(P(), C()) main;
#else
// DIRECTION: package-arguments.p4([[#@LINE+2]]): [--Werror=type-error] error: 'main'
// DIRECTION: Cannot unify 'in' parameter 'meta' with 'inout' parameter 'main_user_meta' because they have different directions
PNA_NIC(P(), C(), D()) main;
#endif
