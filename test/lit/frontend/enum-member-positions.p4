// REQUIRES: p4include, pna-backend
// A member of an enumeration keeps the whole of `Type.member` as its
// position after the front end: a P4Runtime message about one underlines
// the member as written, not its type name alone, and the source fragment
// of a statement that ends with one runs to its end.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %not %qzm-pna -o %t/out.json --p4runtime-files %t/p.txtpb %s 2>&1 | FileCheck --implicit-check-not=error: %s
// RUN: %qzm-pna -o %t/plain.json %s
// RUN: FileCheck --check-prefix=JSON %s < %t/plain.json
// JSON: "source_fragment" : "meta.m = Pl.Q"
#include <core.p4>
#include <pna.p4>
enum Pl { P, Q }
header h_t { bit<8> a; }
struct headers_t { h_t h; }
struct meta_t { Pl m; }
parser P1(packet_in pkt, out headers_t hdr, inout meta_t meta,
          in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}
control C1(inout headers_t hdr, inout meta_t meta,
           in pna_main_input_metadata_t istd, inout pna_main_output_metadata_t ostd) {
    action set(Pl v) { meta.m = v; }
    action setc(PNA_MeterColor_t c) { hdr.h.a = (c == PNA_MeterColor_t.RED) ? 8w1 : 8w2; }
    table t {
        key = { hdr.h.a : exact; }
        actions = { set; setc; }
        // CHECK: enum-member-positions.p4([[# @LINE+3]]): [--Werror=unsupported] error: Pl.Q: an action argument of enumeration type Pl has no width for the control plane; use a serializable enum (enum bit<W>) instead
        // CHECK-NEXT: {{^        default_action = set\(Pl.Q\);$}}
        // CHECK-NEXT: {{^                             \^\^\^\^$}}
        default_action = set(Pl.Q);
        // CHECK: enum-member-positions.p4([[# @LINE+6]]): [--Werror=unsupported] error: Pl.P: an action argument of enumeration type Pl has no width for the control plane; use a serializable enum (enum bit<W>) instead
        // CHECK-NEXT: {{^        const entries = { 1 : set\(Pl.P\); 2 : setc\(PNA_MeterColor_t.YELLOW\); }$}}
        // CHECK-NEXT: {{^                                  \^\^\^\^$}}
        // CHECK: enum-member-positions.p4([[# @LINE+3]]): [--Werror=unsupported] error: PNA_MeterColor_t.YELLOW: an action argument of enumeration type PNA_MeterColor_t has no width for the control plane; use a serializable enum (enum bit<W>) instead
        // CHECK-NEXT: {{^        const entries = { 1 : set\(Pl.P\); 2 : setc\(PNA_MeterColor_t.YELLOW\); }$}}
        // CHECK-NEXT: {{^                                                  \^{23}$}}
        const entries = { 1 : set(Pl.P); 2 : setc(PNA_MeterColor_t.YELLOW); }
    }
    apply { t.apply(); if (hdr.h.a == 0) { meta.m = Pl.Q; } }
}
control D1(packet_out pkt, inout headers_t hdr, in meta_t meta,
           in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}
PNA_NIC(P1(), C1(), D1()) main;
