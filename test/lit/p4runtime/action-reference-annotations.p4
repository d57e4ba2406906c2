// REQUIRES: p4include
// P4Info gives an action reference no name, id or documentation of its own:
// such annotations on a reference are warned about, where they were dropped
// silently; the others still reach the reference.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna --p4runtime-files %t/p.txtpb %s 2>&1 | FileCheck --implicit-check-not=warning: %s
// RUN: FileCheck --check-prefix=INFO %s < %t/p.txtpb
// RUN: %qzm-pna -o %t/out.json %s 2>&1 | FileCheck --check-prefix=QUIET --allow-empty %s
// QUIET-NOT: warning:
#include <core.p4>
#include <pna.p4>

header eth_h { bit<48> dst; bit<48> src; bit<16> type; }
struct headers_t { eth_h eth; }
struct meta_t { bit<8> x; }
parser P(packet_in pkt, out headers_t h, inout meta_t m, in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(h.eth); transition accept; }
}
control C(inout headers_t h, inout meta_t m, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    action a() { m.x = 1; }
    action b() { m.x = 2; }
    table t {
        key = { h.eth.type : exact; }
        // CHECK: action-reference-annotations.p4([[#@LINE+4]]): [--Wwarn=ignore] warning: Ignoring annotation @name on the reference to action 'C.a' in table 'C.t'; annotate the action's declaration
        // CHECK: action-reference-annotations.p4([[#@LINE+3]]): [--Wwarn=ignore] warning: Ignoring annotation @id on the reference to action 'C.a' in table 'C.t'; annotate the action's declaration
        // CHECK: action-reference-annotations.p4([[#@LINE+2]]): [--Wwarn=ignore] warning: Ignoring annotation @brief on the reference to action 'C.a' in table 'C.t'; annotate the action's declaration
        // CHECK: action-reference-annotations.p4([[#@LINE+2]]): [--Wwarn=ignore] warning: Ignoring annotation @description on the reference to action 'C.b' in table 'C.t'; annotate the action's declaration
        actions = { @name("other") @id(9) @brief("x") @tableonly @mine a;
                    @description("y") b; }
    }
    apply { t.apply(); }
}
control D(packet_out pkt, inout headers_t h, in meta_t m, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(h.eth); }
}
PNA_NIC(P(), C(), D()) main;

// INFO:      action_refs {
// INFO-NEXT:   id: 29105269
// INFO-NEXT:   annotations: "@tableonly"
// INFO-NEXT:   annotations: "@mine"
// INFO-NEXT:   scope: TABLE_ONLY
// INFO-NEXT: }
// INFO-NEXT: action_refs {
// INFO-NEXT:   id: 17490709
// INFO-NEXT: }
