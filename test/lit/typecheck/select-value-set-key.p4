// REQUIRES: p4include, pna-backend
// A value set is a label of a select case, not a key: one among the keys is
// a type error at the keys, as other keys of no scalar type are. It stopped
// with a compiler bug (the list of keys typed as a set).
// RUN: %not %qzm-pna -DCASE=1 %s 2>&1 | FileCheck %s --check-prefix=ALONE --implicit-check-not=error:
// RUN: %not %qzm-pna -DCASE=2 %s 2>&1 | FileCheck %s --check-prefix=AMONG --implicit-check-not=error:
#include <core.p4>
#include <pna.p4>
header h_t { bit<8> a; }
struct H { h_t h; }
struct M { }
parser P(packet_in pkt, out H hdr, inout M meta, in pna_main_parser_input_metadata_t istd) {
    value_set<bit<8>>(4) vs;
    state start {
        pkt.extract(hdr.h);
#if CASE == 1
        transition select(vs) { 1: accept; default: accept; }
// ALONE: select-value-set-key.p4([[# @LINE-1]]): [--Werror=type-error] error: Expression '{ vs }' with a component of type 'set<bit<8>>' cannot be used in 'select'
// ALONE-NEXT: transition select(vs) { 1: accept; default: accept; }
// ALONE-NEXT: {{^ +\^\^$}}
#else
        transition select(hdr.h.a, vs) { (1, 2): accept; default: accept; }
// AMONG: select-value-set-key.p4([[# @LINE-1]]): [--Werror=type-error] error: Expression '{ hdr.h.a, vs }' with a component of type 'set<bit<8>>' cannot be used in 'select'
#endif
    }
}
control C(inout H hdr, inout M meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    apply { }
}
control D(packet_out pkt, inout H hdr, in M meta, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}
PNA_NIC(P(), C(), D()) main;
