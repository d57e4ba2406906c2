// A program reloaded from its IR JSON compiles to the pipeline description
// of the direct compile: synthesized actions and their tables are named after
// the file and line, and their "source_info" covers the statements' own
// ranges, merged over several lines and around a quoted line.
// RUN: rm -rf %t && mkdir -p %t
// RUN: sh %S/Inputs/both-routes.sh %qzm-pna %t %s %examples/l2l3_forward.p4 \
// RUN:   %S/../../programs/pna/acl_pipeline.p4 %S/../../programs/pna/conn_tracker.p4 \
// RUN:   %S/../../programs/pna/edge_gateway.p4 %S/../../programs/pna/load_balancer.p4 \
// RUN:   %S/../../programs/pna/probe_telemetry.p4 %S/../../programs/pna/l2_switch.p4 \
// RUN:   | FileCheck %s
// CHECK: same: fromjson-same-pipeline.p4
// CHECK-NEXT: same: l2l3_forward.p4
// CHECK-NEXT: same: acl_pipeline.p4
// CHECK-NEXT: same: conn_tracker.p4
// CHECK-NEXT: same: edge_gateway.p4
// CHECK-NEXT: same: load_balancer.p4
// CHECK-NEXT: same: probe_telemetry.p4
// CHECK-NEXT: same: l2_switch.p4

// The reloaded names and fragments are those of the source, not "act".
// RUN: sh %S/Inputs/both-routes.sh %qzm-pna %t %s > /dev/null
// RUN: FileCheck --check-prefix=NAMES %s < %t/reloaded.json
// NAMES: "name" : "fromjsonsamepipeline{{[0-9]+}}",
// NAMES: "name" : "tbl_fromjsonsamepipeline{{[0-9]+}}",
// NAMES: "source_fragment" : "= 1; ..."
// NAMES-NOT: "act"
#include <core.p4>
#include <pna.p4>
struct H { }
struct M { bit<8> m; bit<8> n; bit<8> q; }
parser P(packet_in pkt, out H hdr, inout M meta, in pna_main_parser_input_metadata_t istd) {
    state start { transition accept; } }
control C(inout H hdr, inout M meta, in pna_main_input_metadata_t istd, inout pna_main_output_metadata_t ostd) {
    apply {
        meta.m = 1;
        meta.n = 2; /* "quoted" */
        if (meta.m == meta.n) {
            meta.q = 3;
        }
    } }
control D(packet_out pkt, inout H hdr, in M meta, in pna_main_output_metadata_t ostd) { apply {  } }
PNA_NIC(P(), C(), D()) main;
