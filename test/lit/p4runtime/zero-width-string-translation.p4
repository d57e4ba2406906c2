// REQUIRES: p4include
// A bit<0> type translated to a string has no bytes for the controller,
// like any string-translated type: the initial default action leaves its
// argument out and the entries are refused with the reason, rather than
// given an empty value. A plain bit<0> argument beside it keeps its empty
// value.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %not %qzm-pna -o %t/out.json --p4runtime-files %t/p.txtpb --p4runtime-entries-files %t/e.txtpb %s 2>&1 | FileCheck --implicit-check-not=error: %s
// RUN: FileCheck --check-prefix=INFO %s < %t/p.txtpb
// CHECK: ([[# @LINE+16]]): [--Werror=unsupported] error: 1: this entry cannot be written to the P4Runtime entries: a key or an argument of a type translated to a string for the controller has no bytes
#include <core.p4>
#include <pna.p4>
header h_t { bit<8> a; bit<8> b; }
struct headers_t { h_t h; }
struct meta_t { }
@p4runtime_translation("z.t", string) type bit<0> ZT;
parser P(packet_in pkt, out headers_t hdr, inout meta_t m, in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}
control C(inout headers_t hdr, inout meta_t m, in pna_main_input_metadata_t istd, inout pna_main_output_metadata_t ostd) {
    @noWarn("unused")
    action set(bit<8> v, ZT z, bit<0> w) { hdr.h.b = v; }
    table t {
        key = { hdr.h.a : exact; }
        actions = { set; NoAction; }
        const entries = { 1 : set(5, (ZT)0, 0); }
        default_action = set(7, (ZT)0, 0);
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
// INFO-NEXT:     param_id: 3
// INFO-NEXT:   }
// INFO-NEXT: }
