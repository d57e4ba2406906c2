// REQUIRES: p4include
// Arguments stand in parameter order after the mid end, with their names;
// constructor arguments of instances and constructor calls too. Optional
// parameters left out at the end get nothing.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %not %qzm-pna --excludeFrontendPasses SideEffectOrdering,P4::PassRepeated,SpecializeAll --excludeFrontendPasses Inline,InlineActions,LocalizeAllActions,RemoveActionParameters,InlineFunctions --excludeMidendPasses MoveActionsToTables --excludeFrontendPasses RemoveAllUnusedDeclarations,WarnAboutUnusedDeclarations --top4 MidEnd_.*_OrderArguments --dump %t %s 2>&1 | FileCheck --check-prefix=BACKEND --implicit-check-not=error: %s
// RUN: FileCheck %s --input-file %t/order-arguments-0001-P4::VESKA::PnaNicMidEnd_*_OrderArguments.p4
// Leaving out an optional parameter before a later argument is legal P4,
// but has no positional form.
// RUN: %not %qzm-pna --excludeFrontendPasses SideEffectOrdering,P4::PassRepeated,SpecializeAll --excludeFrontendPasses Inline,InlineActions,LocalizeAllActions,RemoveActionParameters,InlineFunctions --excludeMidendPasses MoveActionsToTables -DHOLE %s 2>&1 | FileCheck --check-prefix=HOLE --implicit-check-not=error: %s
// HOLE: order-arguments.p4(47): [--Werror=target-error] error: w.set(value = 1): optional parameter first left out before a later argument is not supported on this target
#include <core.p4>
#include <pna.p4>

extern Widget {
    Widget(bit<8> size, bool wide);
    void set(@optional in bit<8> first, in bit<8> value, @optional in bit<8> last);
}
header h_t { bit<8> a; bit<8> b; }
struct headers_t { h_t h; }
struct meta_t { bit<8> x; }

bit<8> diff(in bit<8> b, in bit<8> a) { return a - b; }

parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.h);
        transition accept;
    }
}

// CHECK-LABEL: control C(
// CHECK:         Widget(size = 8w4, wide = true) w_0;
// CHECK:         apply {
// CHECK-NEXT:        meta.x = diff(b = hdr.h.b, a = hdr.h.a);
// CHECK-NEXT:        w_0.set(first = 8w1, value = 8w2);
// CHECK-NEXT:        w_0.set(8w3, 8w4, (on ? k : 8w5));
control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd)(bit<8> k, bool on) {
    Widget(wide = true, size = 4) w;
    apply {
        meta.x = diff(a = hdr.h.a, b = hdr.h.b);
        w.set(value = 2, first = 1);
        w.set(3, 4, on ? k : 5);
#ifdef HOLE
        w.set(value = 1);
#endif
    }
}

control D(packet_out pkt, inout headers_t hdr, in meta_t meta, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}

// CHECK: PNA_NIC<headers_t, meta_t>(main_parser = P(), main_control = C(k = 8w3, on = true), main_deparser = D()) main;
PNA_NIC(main_deparser = D(), main_control = C(on = true, k = 3), main_parser = P()) main;
// The function left uninlined has no form on the target.
// BACKEND: order-arguments.p4(43): [--Werror=target-error] error: diff(a = hdr.h.a, b = hdr.h.b): not supported
