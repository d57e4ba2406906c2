// REQUIRES: p4include
// A header field of a type a header cannot hold is reported at the field;
// the parser that uses the header, given to the package, is not reported as
// well ("P: cannot evaluate to a compile-time constant").
// RUN: %not %qzm-pna %s 2>&1 | FileCheck %s --implicit-check-not=error:
// CHECK: bad-header-field-no-cascade.p4([[# @LINE + 6]]): [--Werror=type-error] error: Field 'c' of 'header tag_t' cannot have type 'Color'
// CHECK: bad-header-field-no-cascade.p4([[# @LINE + 5]]): [--Werror=type-error] error: Error while analyzing header tag_t
#include <core.p4>
#include <pna.p4>
header eth_t { bit<48> dst; bit<48> src; bit<16> type; }
enum Color { RED, GREEN }
header tag_t { Color c; }
struct H { eth_t eth; tag_t tag; }
struct M { }

parser P(packet_in pkt, out H hdr, inout M meta, in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.eth); transition accept; }
}
control C(inout H hdr, inout M meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    apply { }
}
control D(packet_out pkt, inout H hdr, in M meta, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.eth); }
}
PNA_NIC(P(), C(), D()) main;
