// REQUIRES: p4include, pna-backend
// The v1model names of table properties are unknown to PNA: warned about,
// and left out of the P4Info, they are left out of the pipeline too, or the
// NIC would hold an indirect table the controller takes for a direct one.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json --p4runtime-files %t/p4info.txtpb %s 2>&1 | FileCheck --check-prefix=WARN --implicit-check-not=warning: %s
// WARN: v1model-table-properties.p4([[# @LINE+22]]): [--Wwarn=ignore-prop] warning: Unknown table property: implementation
// WARN: v1model-table-properties.p4([[# @LINE+22]]): [--Wwarn=ignore-prop] warning: Unknown table property: support_timeout
// RUN: %veska-json-check %t/out.json
// RUN: python3 -c "import json, sys; d = json.load(open(sys.argv[1])); [print(t['name'], t['type'], t['support_timeout']) for t in d['pipelines'][0]['tables']]" %t/out.json | FileCheck %s
// CHECK: C.t simple False
// RUN: FileCheck --check-prefix=P4INFO %s < %t/p4info.txtpb
// P4INFO-NOT: implementation_id
#include <core.p4>
#include <pna.p4>
header h_t { bit<8> a; bit<8> b; }
struct H { h_t h; }
struct M { }
parser P(packet_in pkt, out H hdr, inout M m, in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}
control C(inout H hdr, inout M m, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    ActionProfile(8) ap;
    action set(bit<8> v) { hdr.h.b = v; }
    table t {
        key = { hdr.h.a : exact; }
        actions = { set; NoAction; }
        implementation = ap;
        support_timeout = true;
    }
    apply { t.apply(); }
}
control D(packet_out pkt, inout H hdr, in M m, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}
PNA_NIC(P(), C(), D()) main;
