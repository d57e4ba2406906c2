// REQUIRES: p4include
// A select label that names a constant of the wrong type is refused at the
// case that uses it, with the constant's declaration as the origin: a
// constant used by many selects tells which one is wrong.
// RUN: %not %qzm-pna -o %t.json %s 2>&1 | FileCheck %s
// CHECK: select-constant-label-position.p4([[# @LINE + 14]]): [--Werror=type-error] error: '16w0x800'
// CHECK-NEXT: {{^ *}}TYPE_IPV4: accept;
// CHECK: ---- Originating from:
// CHECK-NEXT: select-constant-label-position.p4([[# @LINE + 3]]): 'match' case label '16w0x800' has type 'bit<16>' which does not match the expected type 'bit<12>'
#include <core.p4>
#include <pna.p4>
const bit<16> TYPE_IPV4 = 0x0800;
header h_t { bit<12> vid; bit<16> etype; }
struct hs_t { h_t h; }
struct m_t { }
parser P(packet_in pkt, out hs_t hdr, inout m_t meta, in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.h);
        transition select(hdr.h.vid) {
            TYPE_IPV4: accept;
            default: accept;
        }
    }
}
control C(inout hs_t hdr, inout m_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    apply { }
}
control D(packet_out pkt, inout hs_t hdr, in m_t meta, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}
PNA_NIC(P(), C(), D()) main;
