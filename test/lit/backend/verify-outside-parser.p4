// REQUIRES: p4include, pna-backend
// verify() outside a parser is refused by the back end too, for a program
// that has not been through the front end's check (one read from an IR
// file, or compiled with that check left out): the pipeline carried a
// "verify" primitive, which the loader refuses, and the run succeeded.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %not %qzm-pna --excludeFrontendPasses CheckCoreMethods -o %t/out.json %s 2>&1 | FileCheck %s --implicit-check-not=error:
// RUN: test ! -e %t/out.json
#include <core.p4>
#include <pna.p4>
header h_t { bit<8> a; }
struct H { h_t h; }
struct M { }
parser P(packet_in pkt, out H hdr, inout M m, in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}
control C(inout H hdr, inout M m, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    apply { verify(hdr.h.a == 1, error.NoError); }
// CHECK: verify-outside-parser.p4([[# @LINE-1]]): [--Werror=type-error] error: verify(hdr.h.a == 1, error.NoError): may only be invoked in parsers
}
control D(packet_out pkt, inout H hdr, in M m, in pna_main_output_metadata_t ostd) {
    apply { verify(hdr.h.a == 2, error.NoError); pkt.emit(hdr.h); }
// CHECK: verify-outside-parser.p4([[# @LINE-1]]): [--Werror=type-error] error: verify(hdr.h.a == 2, error.NoError): may only be invoked in parsers
}
PNA_NIC(P(), C(), D()) main;
