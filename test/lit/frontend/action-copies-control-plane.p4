// REQUIRES: p4include, pna-backend
// Two actions that both take one global name with a name annotation, with
// the same parameters, are copies of one action to the control plane (as
// the P4_14 conversion declares them, and as its print shows them): the
// P4Runtime description has the action once, and each table refers to it.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json --p4runtime-files %t/p4info.txtpb %s 2>&1 | FileCheck --allow-empty --check-prefix=QUIET %s
// QUIET-NOT: {{.}}
// RUN: %veska-json-check %t/out.json
// RUN: FileCheck --check-prefix=P4INFO %s < %t/p4info.txtpb
// P4INFO: name: "C.t"
// P4INFO: action_refs {
// P4INFO-NEXT: id: [[SET:[0-9]+]]
// P4INFO: name: "C.u"
// P4INFO: action_refs {
// P4INFO-NEXT: id: [[SET]]
// P4INFO: id: [[SET]]
// P4INFO-NEXT: name: "set"
// P4INFO-NOT: name: "set"
// Copies whose parameters differ, or that one table lists together, still
// conflict.
// RUN: %not %qzm-pna -DOTHER_PARAMETER -o %t/other.json --p4runtime-files %t/other.txtpb %s 2>&1 | FileCheck --check-prefix=OTHER --implicit-check-not=error: %s
// RUN: %not %qzm-pna -DONE_TABLE -o %t/one.json --p4runtime-files %t/one.txtpb %s 2>&1 | FileCheck --check-prefix=ONE --implicit-check-not=error: %s
// OTHER: action-copies-control-plane.p4([[# @LINE+15]]): [--Werror=duplicate] error: .set: conflicting control plane name: .set
// OTHER: action-copies-control-plane.p4([[# @LINE+12]])
// ONE: action-copies-control-plane.p4([[# @LINE+15]]): [--Werror=duplicate] error: .set: conflicting control plane name: .set
// ONE: action-copies-control-plane.p4([[# @LINE+10]])
#include <core.p4>
#include <pna.p4>
struct H { }
struct M { bit<8> a; bit<8> b; }
parser P(packet_in pkt, out H hdr, inout M meta, in pna_main_parser_input_metadata_t istd) {
    state start { transition accept; }
}
control C(inout H hdr, inout M meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    @name(".set") action set(bit<8> v) { meta.a = v; }
#ifdef OTHER_PARAMETER
    @name(".set") action set_0(bit<8> w) { meta.b = w; }
#else
    @name(".set") action set_0(bit<8> v) { meta.b = v; }
#endif
    table t { key = { meta.a: exact; } actions = { set; } }
#ifdef ONE_TABLE
    table u { key = { meta.b: exact; } actions = { set; set_0; } }
#else
    table u { key = { meta.b: exact; } actions = { set_0; } }
#endif
    apply { t.apply(); u.apply(); }
}
control D(packet_out pkt, inout H hdr, in M meta, in pna_main_output_metadata_t ostd) { apply { } }
PNA_NIC(P(), C(), D()) main;
