// REQUIRES: p4include, pna-backend
// A table the program never applies is reported and removed; so is one whose
// only application folds away before that removal. A table applied only in a
// switch arm that a constant selector never takes goes silently, with the arm.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s 2>&1 | FileCheck --implicit-check-not=warning: --implicit-check-not=info: %s
// RUN: FileCheck --check-prefix=JSON --implicit-check-not=deadArm --implicit-check-not=deadIf --implicit-check-not=C.never %s --input-file %t/out.json
#include <core.p4>
#include <pna.p4>
struct H { }
struct M { bit<8> m; }
parser P(packet_in pkt, out H hdr, inout M meta, in pna_main_parser_input_metadata_t istd) {
    state start { transition accept; }
}
control C(inout H hdr, inout M meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    action set(bit<8> v) { meta.m = v; }
    table never { key = { meta.m : exact; } actions = { set; NoAction; } }
// CHECK: removal-infos.p4([[@LINE-1]]): [--Wwarn=unused] warning: table 'never' is unused
// CHECK: removal-infos.p4([[@LINE-2]]): [--Winfo=removed] info: removing table 'never'
    table deadArm { key = { meta.m : exact; } actions = { set; NoAction; } }
    table deadIf { key = { meta.m : exact; } actions = { set; NoAction; } }
// CHECK: removal-infos.p4([[@LINE-1]]): [--Winfo=removed] info: removing table 'deadIf'
    table live { key = { meta.m : exact; } actions = { set; NoAction; } }
    apply {
        switch (8w2) {
            1: { deadArm.apply(); }
            2: { live.apply(); }
        }
        if (false) { deadIf.apply(); }
    }
}
control D(packet_out pkt, inout H hdr, in M meta, in pna_main_output_metadata_t ostd) { apply { } }
PNA_NIC(P(), C(), D()) main;
// JSON: "name" : "C.live"
