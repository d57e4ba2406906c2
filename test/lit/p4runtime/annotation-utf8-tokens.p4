// REQUIRES: p4include
// A character beyond ASCII outside a string in the body of an annotation
// the compiler does not know is kept whole: the printed program and the
// P4Info hold it as the program wrote it. It was split into its bytes,
// which printed as text that is not UTF-8 and made the P4Info refuse the
// annotation.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna --Wdisable=unknown --pp %t/pp.p4 --p4runtime-files %t/p.txtpb %s 2>&1 | FileCheck --check-prefix=QUIET --allow-empty %s
// QUIET-NOT: {{error|warning}}:
// RUN: FileCheck --check-prefix=PP %s < %t/pp.p4
// PP: @note(caf é → "ü") @other(Ω) table t {
// RUN: FileCheck --check-prefix=INFO %s < %t/p.txtpb
// INFO: annotations: "@note(caf \303\251 \342\206\222 \"\303\274\")"
// INFO: annotations: "@other(\316\251)"
// RUN: %qzm-pna --Wdisable=unknown --pp %t/pp2.p4 %t/pp.p4
// RUN: diff %t/pp.p4 %t/pp2.p4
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
    @note(café → "ü") @other(Ω)
    table t {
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
