// REQUIRES: p4include, pna-backend
// Left where they are written (MoveDeclarations left out), the variables an
// inlined parser or control is given are still reached from its inlined
// code. A control's actions stand among the caller's locals, before a
// variable declared after the instance or in the apply block: they go
// through copies. A parser state split at a call leaves its variables to
// the parser, an initializer staying in place as an assignment, at every
// level of a chain of parsers.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna --excludeFrontendPasses MoveDeclarations -o %t/out.json --top4 FrontEndLast --dump %t %s 2>&1 \
// RUN:   | FileCheck --allow-empty --check-prefix=QUIET %s
// RUN: %veska-json-check %t/out.json
// RUN: FileCheck %s --input-file %t/arguments-declared-in-place-0001-FrontEnd_*_FrontEndLast.p4
// RUN: %qzm-pna --excludeFrontendPasses MoveDeclarations --parser-inline-opt -o %t/opt.json %s 2>&1 \
// RUN:   | FileCheck --allow-empty --check-prefix=QUIET %s
// QUIET-NOT: {{warning|error|Bug}}
#include <core.p4>
#include <pna.p4>
header hh_t { bit<8> a; bit<8> b; }
struct H { hh_t h; hh_t v; hh_t w; }
struct M { bit<8> y; bit<8> z; bool seen; }
parser Leaf(packet_in pkt, inout H hdr, in bit<8> tag, out bit<8> got) {
    state start { pkt.extract(hdr.w); got = hdr.w.a + tag; transition accept; }
}
parser Mid(packet_in pkt, inout H hdr, out bit<8> res) {
    Leaf() leaf;
    state start {
        pkt.extract(hdr.v);
        bit<8> t = hdr.v.b;
        bit<8> g;
        leaf.apply(pkt, hdr, t, g);
        res = g + t;
        transition accept;
    }
}
parser P(packet_in pkt, out H hdr, inout M meta, in pna_main_parser_input_metadata_t istd) {
    Mid() mid;
    state start {
        pkt.extract(hdr.h);
        bit<8> r;
        mid.apply(pkt, hdr, r);
        meta.y = r;
        transition accept;
    }
}
control Check(in bit<8> k, out bool seen, inout bit<8> count) {
    action hit() { seen = true; count = count + 1; }
    action miss() { seen = false; }
    table known { key = { k : exact; } actions = { hit; miss; } default_action = miss; }
    apply { known.apply(); }
}
control C(inout H hdr, inout M meta, in pna_main_input_metadata_t istd, inout pna_main_output_metadata_t ostd) {
    Check() check;
    bit<8> count = 0;
    apply {
        bool seen;
        check.apply(hdr.h.a, seen, count);
        meta.seen = seen;
        meta.z = count;
    }
}
control D(packet_out pkt, inout H hdr, in M meta, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); pkt.emit(hdr.v); pkt.emit(hdr.w); } }
PNA_NIC(P(), C(), D()) main;
// CHECK-LABEL: parser P(
// CHECK-DAG:     @name("P.mid.t") bit<8> mid_t;
// CHECK-DAG:     @name("P.mid.g") bit<8> mid_g;
// CHECK:         state Mid_start {
// CHECK:           mid_t = hdr.v.b;
// CHECK:         state Mid_Leaf_start {
// CHECK:           mid_g = hdr.w.a + mid_t;
// CHECK:           res_0 = mid_g + mid_t;
// The actions write copies; the apply block copies them back.
// CHECK-LABEL: control C(
// CHECK:         @name("C.check.hit") action check_hit_0() {
// CHECK-NEXT:      [[SEEN:seen_[0-9]+]] = true;
// CHECK-NEXT:      [[COUNT:count_[0-9]+]] = [[COUNT]] + 8w1;
// CHECK:         apply {
// CHECK:           [[COUNT]] = [[OUTER:count_[0-9]+]];
// CHECK-NEXT:      check_known.apply();
// CHECK-NEXT:      [[SEENOUT:seen_[0-9]+]] = [[SEEN]];
// CHECK-NEXT:      [[OUTER]] = [[COUNT]];
// CHECK-NEXT:      meta.seen = [[SEENOUT]];
// CHECK-NEXT:      meta.z = [[OUTER]];
