// REQUIRES: p4include
// The P4Runtime annotations are parsed for the description: a body of the
// wrong form is a syntax error, the program cannot be described, and the
// files hold empty messages.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %not %qzm-pna --arch pna --p4runtime-files %t/p.txtpb %s 2>&1 | FileCheck --implicit-check-not=error: %s
// RUN: FileCheck --check-prefix=EMPTY --match-full-lines %s < %t/p.txtpb
// Without P4Runtime output the annotations are not read.
// RUN: %qzm-pna --arch pna %s
#include <core.p4>
#include <pna.p4>

header eth_h { bit<48> dst; bit<48> src; bit<16> type; }
struct headers_t { eth_h eth; }
struct meta_t { bit<8> x; }

parser P(packet_in pkt, out headers_t h, inout meta_t m,
         in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(h.eth); transition accept; }
}
control C(inout headers_t h, inout meta_t m, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    action fwd(PortId_t p) { send_to_port(p); }
    // CHECK: annotation-syntax.p4([[@LINE+3]]):syntax error, unexpected STRING_LITERAL, expecting INTEGER
    // CHECK: annotation-syntax.p4([[@LINE+2]]):syntax error, unexpected INTEGER, expecting STRING_LITERAL
    // CHECK: [--Werror=unsupported] error: Cannot generate P4Info message: unsupported P4 program (cannot apply necessary program transformations)
    @id("x") @brief(3) table t {
        key = { h.eth.dst : exact; }
        actions = { fwd; }
        default_action = fwd((PortId_t)1);
    }
    apply { t.apply(); }
}
control D(packet_out pkt, inout headers_t h, in meta_t m, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(h.eth); }
}
PNA_NIC(P(), C(), D()) main;

// EMPTY:      # proto-file: p4/config/v1/p4info.proto
// EMPTY-NEXT: # proto-message: p4.config.v1.P4Info
// EMPTY-EMPTY:
// EMPTY-NOT:  {{.}}
