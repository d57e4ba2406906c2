// REQUIRES: p4include
// A negative value of a ternary or lpm entry on a signed key, with bits its
// mask leaves out, is quoted with its sign where the warning says it is
// updated (it read "updating value 1" for -1), and is written masked.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna --p4runtime-files %t/p.txtpb --p4runtime-entries-files %t/e.txtpb %s 2>&1 | FileCheck --strict-whitespace --implicit-check-not=warning: %s
// RUN: FileCheck --check-prefix=ENTRY %s < %t/e.txtpb
#include <core.p4>
#include <pna.p4>
header h_t { int<8> a; int<16> c; }
struct headers_t { h_t h; }
struct meta_t { }
parser P(packet_in pkt, out headers_t hdr, inout meta_t m, in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}
control C(inout headers_t hdr, inout meta_t m, in pna_main_input_metadata_t istd, inout pna_main_output_metadata_t ostd) {
    table t {
        key = { hdr.h.a : ternary; hdr.h.c : lpm; }
        actions = { NoAction; }
        const entries = {
// CHECK: masked-negative-values.p4([[# @LINE+6]]): [--Wwarn=mismatch] warning: P4Runtime requires that Ternary matches have masked-off bits set to 0, updating value -1 to conform to the P4Runtime specification
// CHECK-NEXT: (-1 &&& 0x0F, -(16s1) &&& -256) : NoAction();
// CHECK-NEXT: {{^             \^\^$}}
// CHECK: masked-negative-values.p4([[# @LINE+3]]): [--Wwarn=mismatch] warning: P4Runtime requires that LPM matches have masked-off bits set to 0, updating value -(16s1) to conform to the P4Runtime specification
// CHECK-NEXT: (-1 &&& 0x0F, -(16s1) &&& -256) : NoAction();
// CHECK-NEXT: {{^                          \^\^\^\^\^\^\^$}}
            (-1 &&& 0x0F, -(16s1) &&& -256) : NoAction();
        }
    }
    apply { t.apply(); }
}
control D(packet_out pkt, inout headers_t hdr, in meta_t m, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}
PNA_NIC(P(), C(), D()) main;
// ENTRY: field_id: 1
// ENTRY-NEXT: ternary {
// ENTRY-NEXT: value: "\017"
// ENTRY-NEXT: mask: "\017"
// ENTRY: field_id: 2
// ENTRY-NEXT: lpm {
// ENTRY-NEXT: value: "\377\000"
// ENTRY-NEXT: prefix_len: 8
