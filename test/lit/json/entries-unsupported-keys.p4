// REQUIRES: p4include, pna-backend
// An entry value that its key's match kind cannot take is refused quoting the
// value as written: a don't-care read "default".
// RUN: rm -rf %t && mkdir -p %t
// RUN: %not %qzm-pna -o %t/out.json %s 2>&1 | FileCheck %s --check-prefix=ANY --implicit-check-not=error:
// RUN: %not %qzm-pna -DEXACT_RANGE -o %t/out.json %s 2>&1 | FileCheck %s --check-prefix=EXACT --implicit-check-not=error:
// RUN: %not %qzm-pna -DLPM_RANGE -o %t/out.json %s 2>&1 | FileCheck %s --check-prefix=LPM --implicit-check-not=error:
// RUN: %not %qzm-pna -DRANGE_MASK -o %t/out.json %s 2>&1 | FileCheck %s --check-prefix=RANGE --implicit-check-not=error:
// RUN: test ! -e %t/out.json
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
    action a(bit<8> v) { hdr.h.b = v; }
    table t {
#if defined(EXACT_RANGE)
        key = { hdr.h.a : exact; }
        actions = { a; }
// EXACT: entries-unsupported-keys.p4([[# @LINE+1]]): [--Werror=unsupported] error: 1 .. 3: unsupported exact key expression
        const entries = { 1 .. 3 : a(3); }
#elif defined(LPM_RANGE)
        key = { hdr.h.a : lpm; }
        actions = { a; }
// LPM: entries-unsupported-keys.p4([[# @LINE+1]]): [--Werror=unsupported] error: 1 .. 3: unsupported LPM key expression
        const entries = { 1 .. 3 : a(3); }
#elif defined(RANGE_MASK)
        key = { hdr.h.a : range; }
        actions = { a; }
// RANGE: entries-unsupported-keys.p4([[# @LINE+1]]): [--Werror=unsupported] error: 1 &&& 0xf: unsupported range key expression
        const entries = { 1 &&& 0xf : a(3); }
#else
        key = { hdr.h.a : exact; }
        actions = { a; }
// ANY: entries-unsupported-keys.p4([[# @LINE+1]]): [--Werror=unsupported] error: _: unsupported exact key expression
        const entries = { _ : a(3); }
#endif
    }
    apply { t.apply(); }
}
control D(packet_out pkt, inout H hdr, in M m, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}
PNA_NIC(P(), C(), D()) main;
