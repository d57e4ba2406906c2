// REQUIRES: p4include
// An extern call inside a larger expression moves into an assignment to a
// fresh temporary just before its statement; the temporary is declared at
// the top of the body. Calls that are a statement's whole value, calls of
// other kinds, calls in parsers and calls in no statement stay.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %not %qzm-pna --excludeFrontendPasses SideEffectOrdering,P4::PassRepeated --excludeFrontendPasses RemoveAllUnusedDeclarations,WarnAboutUnusedDeclarations --top4 MidEnd_.*_SimplifyExternMethodCalls --dump %t %s 2>&1 | FileCheck --check-prefix=BACKEND --implicit-check-not=error: %s
// RUN: FileCheck %s --input-file %t/extern-calls-0001-P4::VESKA::PnaNicMidEnd_*_SimplifyExternMethodCalls.p4
// An initializer has no statement to go before.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %not %qzm-pna --excludeFrontendPasses SideEffectOrdering,P4::PassRepeated -DINIT --excludeFrontendPasses MoveDeclarations,RemoveActionParameters --top4 MidEnd_.*_SimplifyExternMethodCalls --dump %t %s 2>&1 | FileCheck --check-prefix=INITBACKEND --implicit-check-not=error: %s
// RUN: FileCheck --check-prefix=INIT %s --input-file %t/extern-calls-0001-P4::VESKA::PnaNicMidEnd_*_SimplifyExternMethodCalls.p4
// INIT: bit<8> v_0 = r_0.read(8w5) + 8w1;
#include <core.p4>
#include <pna.p4>

extern Store {
    Store();
    bit<8> read(in bit<8> i);
    void write(in bit<8> i, in bit<8> v);
    bool test();
}
extern bit<8> pick(in bit<8> a);
header h_t { bit<8> a; bit<8> b; bit<8> c; bit<8> d; }
struct headers_t { h_t h; }
struct meta_t { bit<8> x; bit<8> y; bit<8> tmp; }

// CHECK-LABEL: parser P(
// CHECK:           hdr.h.b = s_{{[0-9]+}}.read(8w1) + 8w1;
parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    Store() s;
    state start {
        pkt.extract(hdr.h);
        hdr.h.b = s.read(1) + 1;
        transition accept;
    }
}

// CHECK-LABEL: control C(
// CHECK:           action act{{(_[0-9]+)?}}() {
// CHECK-NEXT:          bit<8> [[T3:tmp_[0-9]+]];
// CHECK-NEXT:          [[T3]] = r_0.read(hdr.h.a);
// CHECK-NEXT:          hdr.h.d = [[T3]] + 8w1;
// CHECK:           table t_0 {
// CHECK-NEXT:          key = {
// CHECK-NEXT:              r_0.read(8w2) + 8w1: exact @name("k");
// CHECK:           apply {
// CHECK-NEXT:          bit<8> [[T0:tmp_[0-9]+]];
// CHECK-NEXT:          bit<8> [[T1:tmp_[0-9]+]];
// CHECK-NEXT:          bit<8> [[T2:tmp_[0-9]+]];
// CHECK-NEXT:          bit<8> [[T4:tmp_[0-9]+]];
// CHECK-NEXT:          bit<8> [[T5:tmp_[0-9]+]];
// CHECK-NEXT:          meta.x = r_0.read(hdr.h.a);
// CHECK-NEXT:          r_0.write(hdr.h.a, hdr.h.b);
// CHECK-NEXT:          [[T0]] = r_0.read(hdr.h.a);
// CHECK-NEXT:          [[T1]] = r_0.read(hdr.h.b);
// CHECK-NEXT:          meta.y = [[T0]] + [[T1]];
// CHECK-NEXT:          [[T2]] = pick(r_0.read(8w3));
// CHECK-NEXT:          r_0.write(8w0, [[T2]]);
// CHECK-NEXT:          if (r_0.test()) {
// CHECK-NEXT:              act{{(_[0-9]+)?}}();
// CHECK-NEXT:          }
// CHECK-NEXT:          [[T4]] = r_0.read(hdr.h.c);
// CHECK-NEXT:          if ([[T4]] == 8w0) {
// CHECK-NEXT:              [[T5]] = r_0.read(8w4);
// CHECK-NEXT:              hdr.h.c = [[T5]] - 8w1;
// CHECK-NEXT:          }
// CHECK-NEXT:          if (hdr.h.isValid() && meta.tmp == 8w0) {
// CHECK-NEXT:              t_0.apply();
control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    Store() r;
    action act() { hdr.h.d = r.read(hdr.h.a) + 1; }
    table t {
        key = { r.read(2) + 1 : exact @name("k"); }
        actions = { act; }
    }
    apply {
        meta.x = r.read(hdr.h.a);
        r.write(hdr.h.a, hdr.h.b);
        meta.y = r.read(hdr.h.a) + r.read(hdr.h.b);
        r.write(0, pick(r.read(3)));
        if (r.test()) act();
        if (r.read(hdr.h.c) == 0) {
            hdr.h.c = r.read(4) - 1;
        }
        if (hdr.h.isValid() && meta.tmp == 0) {
            t.apply();
        }
#ifdef INIT
        bit<8> v = r.read(5) + 1;
        hdr.h.a = v;
#endif
    }
}

control D(packet_out pkt, inout headers_t hdr, in meta_t meta, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}

PNA_NIC(P(), C(), D()) main;
// The calls that stay inside expressions (in a parser, as an argument of a
// function left uninlined, in a table key) have no form on the target.
// BACKEND: extern-calls.p4(35): [--Werror=target-error] error: s.read(1): not supported
// BACKEND: extern-calls.p4(83): [--Werror=target-error] error: pick(r.read(3)): not supported
// BACKEND: extern-calls.p4(76): [--Werror=target-error] error: r.read(2): not supported
// So does the call left in the initializer.
// INITBACKEND: extern-calls.p4(35): [--Werror=target-error] error: s.read(1): not supported
// INITBACKEND: extern-calls.p4(83): [--Werror=target-error] error: pick(r.read(3)): not supported
// INITBACKEND: extern-calls.p4(76): [--Werror=target-error] error: r.read(2): not supported
// INITBACKEND: extern-calls.p4(92): [--Werror=target-error] error: r.read(5): not supported
