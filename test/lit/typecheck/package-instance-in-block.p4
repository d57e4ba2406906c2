// REQUIRES: p4include
// A package is instantiated at the top level only. One declared in a parser
// or a control can never be used, so it was removed as unused and the
// program compiled.
// RUN: rm -f %t.json
// RUN: %not %qzm-pna -o %t.json %s -DIN_CONTROL 2>&1 | FileCheck %s --check-prefix=CONTROL --implicit-check-not="error:"
// RUN: %not test -e %t.json
// RUN: %not %qzm-pna -o %t.json %s -DIN_PARSER 2>&1 | FileCheck %s --check-prefix=PARSER --implicit-check-not="error:"
// RUN: %qzm-pna -o %t.json %s 2>&1 | FileCheck %s --allow-empty --implicit-check-not="error:" --implicit-check-not="warning:"
// RUN: %veska-json-check %t.json
#include <core.p4>
#include <pna.p4>

header eth_t { bit<48> d; bit<48> s; bit<16> t; }
struct H { eth_t eth; }
struct M { bit<8> x; }

#if defined(IN_PARSER) || defined(IN_CONTROL)
control Empty(inout H h, inout M m, in pna_main_input_metadata_t istd,
              inout pna_main_output_metadata_t ostd) {
    apply { }
}

parser Start(packet_in pkt, out H h, inout M m, in pna_main_parser_input_metadata_t istd) {
    state start { transition accept; }
}

control Out(packet_out pkt, inout H h, in M m, in pna_main_output_metadata_t ostd) {
    apply { }
}
#endif

parser P(packet_in pkt, out H h, inout M m, in pna_main_parser_input_metadata_t istd) {
#ifdef IN_PARSER
    PNA_NIC(Start(), Empty(), Out()) inner;
// PARSER: package-instance-in-block.p4([[# @LINE-1]]): [--Werror=invalid] error: inner: a package can only be instantiated at the top level, not in parser P
#endif
    state start { pkt.extract(h.eth); transition accept; }
}

control D(packet_out pkt, inout H h, in M m, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(h.eth); }
}

control C(inout H h, inout M m, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
#ifdef IN_CONTROL
    PNA_NIC(Start(), Empty(), Out()) inner;
// CONTROL: package-instance-in-block.p4([[# @LINE-1]]): [--Werror=invalid] error: inner: a package can only be instantiated at the top level, not in control C
#endif
    apply { send_to_port(istd.input_port); }
}

PNA_NIC(P(), C(), D()) main;
