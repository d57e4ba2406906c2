// REQUIRES: p4include
// Invalid header values become fresh variables, invalidated first; a union
// variable is only declared. Each goes to the front of the body of its
// parser state, action, function or control.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %not %qzm-pna --excludeFrontendPasses SideEffectOrdering --excludeFrontendPasses Inline,InlineActions,LocalizeAllActions,RemoveActionParameters,InlineFunctions --top4 MidEnd_.*_EliminateInvalidHeaders --dump %t %s 2>&1 | FileCheck --check-prefix=BACKEND --implicit-check-not=error: %s
// RUN: FileCheck %s --input-file %t/invalid-headers-0001-P4::VESKA::PnaNicMidEnd_*_EliminateInvalidHeaders.p4
// A control's own variable, when its initializer is not moved into the
// body, cannot be given one: an error, and the value stays.
// RUN: %not %qzm-pna --excludeFrontendPasses SideEffectOrdering --excludeFrontendPasses Inline,InlineActions,LocalizeAllActions,RemoveActionParameters,InlineFunctions -DLOCAL --excludeFrontendPasses MoveInitializers %s 2>&1 \
// RUN:   | FileCheck --check-prefix=LOCAL --implicit-check-not=error: %s
// LOCAL: invalid-headers.p4(59): [--Werror=legacy] error: {#}: Cannot eliminate invalid header
#include <core.p4>
#include <pna.p4>

header h_t { bit<8> f; }
header g_t { bit<16> f; }
header_union u_t { h_t h; g_t g; }
struct headers_t { h_t h; h_t ih; u_t u; }
struct meta_t { bit<8> x; }

// CHECK-LABEL: void clear(in h_t x, out h_t y) {
// CHECK-NEXT:      h_t [[FN:ih_[0-9]+]];
// CHECK-NEXT:      [[FN]].setInvalid();
// CHECK-NEXT:      y = (x.f == 8w0 ? [[FN]] : x);
void clear(in h_t x, out h_t y) {
    y = x.f == 0 ? (h_t){#} : x;
}

// CHECK-LABEL: state start {
// CHECK-NEXT:      u_t ih_{{[0-9]+}};
// CHECK-NEXT:      pkt.extract<h_t>(hdr.h);
// CHECK-NEXT:      hdr.u = ih_{{[0-9]+}};
parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.h);
        hdr.u = (u_t){#};
        transition accept;
    }
}

// CHECK-LABEL: control C(
// CHECK-NEXT:      h_t [[FIRST:ih_[0-9]+]];
// CHECK-NEXT:      h_t [[SECOND:ih_[0-9]+]];
// CHECK:           action drop_0() {
// CHECK-NEXT:          h_t [[ACT:ih_[0-9]+]];
// CHECK-NEXT:          [[ACT]].setInvalid();
// CHECK-NEXT:          hdr.ih = [[ACT]];
// CHECK:           apply {
// CHECK-NEXT:          [[FIRST]].setInvalid();
// CHECK-NEXT:          [[SECOND]].setInvalid();
// CHECK-NEXT:          hdr.h = [[FIRST]];
// CHECK-NEXT:          if (meta.x == 8w1) {
// CHECK-NEXT:              hdr.h = [[SECOND]];
control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
#ifdef LOCAL
    h_t local = (h_t){#};
#endif
    action drop() { hdr.ih = (h_t){#}; }
    apply {
        hdr.h = (h_t){#};
        if (meta.x == 1) {
            hdr.h = (h_t){#};
        }
        drop();
        clear(hdr.h, hdr.h);
#ifdef LOCAL
        hdr.h = local;
#endif
    }
}

control D(packet_out pkt, inout headers_t hdr, in meta_t meta, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}

PNA_NIC(P(), C(), D()) main;
// The function left uninlined is no statement the target runs.
// BACKEND: invalid-headers.p4(68): [--Werror=unsupported] error: clear(hdr.h, hdr.h) not yet supported on this target
