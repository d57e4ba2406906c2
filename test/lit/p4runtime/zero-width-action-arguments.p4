// REQUIRES: p4include
// An action parameter of type bit<0> has one value, 0, which P4Runtime
// writes in no bytes: the initial default action and the entries give it
// an empty value, in every format; the pipeline description is unchanged.
// The body reads the parameter, so no warning calls it unused.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json --p4runtime-files %t/p.txtpb,%t/p.json,%t/p.bin --p4runtime-entries-files %t/e.txtpb,%t/e.json,%t/e.bin %s 2>&1 | FileCheck --allow-empty --implicit-check-not=error: --implicit-check-not=warning: %s
// RUN: %veska-json-check %t/out.json
// RUN: FileCheck --check-prefix=INFO %s < %t/p.txtpb
// RUN: FileCheck --check-prefix=ENTRY %s < %t/e.txtpb
// RUN: FileCheck --check-prefix=JSON %s < %t/e.json
#include <core.p4>
#include <pna.p4>
header h_t { bit<8> a; bit<8> b; }
struct headers_t { h_t h; }
struct meta_t { }
parser P(packet_in pkt, out headers_t hdr, inout meta_t m, in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}
control C(inout headers_t hdr, inout meta_t m, in pna_main_input_metadata_t istd, inout pna_main_output_metadata_t ostd) {
    action set(bit<8> v, bit<0> z) { hdr.h.b = v ++ z; }
    table t {
        key = { hdr.h.a : exact; }
        actions = { set; NoAction; }
        const entries = { 1 : set(5, 0); 2 : set(6, 0w0); }
        default_action = set(7, 0);
    }
    apply { t.apply(); }
}
control D(packet_out pkt, inout headers_t hdr, in meta_t m, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}
PNA_NIC(P(), C(), D()) main;

// INFO:      initial_default_action {
// INFO-NEXT:   action_id:
// INFO-NEXT:   arguments {
// INFO-NEXT:     param_id: 1
// INFO-NEXT:     value: "\007"
// INFO-NEXT:   }
// INFO-NEXT:   arguments {
// INFO-NEXT:     param_id: 2
// INFO-NEXT:   }
// INFO-NEXT: }
// INFO:      name: "z"
// INFO-NEXT: }

// ENTRY:      value: "\005"
// ENTRY-NEXT: }
// ENTRY-NEXT: params {
// ENTRY-NEXT:   param_id: 2
// ENTRY-NEXT: }
// ENTRY:      value: "\006"
// ENTRY-NEXT: }
// ENTRY-NEXT: params {
// ENTRY-NEXT:   param_id: 2
// ENTRY-NEXT: }

// JSON:      "paramId": 2
// JSON-NEXT: }
