// REQUIRES: p4include, pna-backend
// An LPM entry's mask is read as its value is: a serializable enum member
// or a cast of a constant to the enum stands for its bits, and a prefix
// mask gives the prefix length. A mask that is no prefix is still refused.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %not %qzm-pna -o %t/out.json --p4runtime-files %t/p.txtpb --p4runtime-entries-files %t/e.txtpb %s 2>&1 | FileCheck --implicit-check-not=error: %s
// RUN: FileCheck --check-prefix=ENTRY %s < %t/e.txtpb
#include <core.p4>
#include <pna.p4>
enum bit<8> E { A = 1, HI4 = 0xf0, ODD = 0xcc }
header h_t { bit<8> x; }
struct headers_t { h_t h; }
struct meta_t { E e; }
parser P(packet_in pkt, out headers_t hdr, inout meta_t m, in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}
control C(inout headers_t hdr, inout meta_t m, in pna_main_input_metadata_t istd, inout pna_main_output_metadata_t ostd) {
    action a1(bit<8> v) { hdr.h.x = v; }
    table t {
        key = { m.e : lpm; }
        actions = { a1; }
        const entries = {
            (E)0x30 &&& E.HI4 : a1(1);
            (E)0x40 &&& (E)0xe0 : a1(3);
// CHECK: lpm-mask-forms.p4([[# @LINE+1]]): [--Werror=invalid] error: (E)0x50 &&& E.ODD invalid mask for LPM key
            (E)0x50 &&& E.ODD : a1(2);
        }
    }
    apply { m.e = (E)hdr.h.x; t.apply(); }
}
control D(packet_out pkt, inout headers_t hdr, in meta_t m, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}
PNA_NIC(P(), C(), D()) main;

// ENTRY:      lpm {
// ENTRY-NEXT:   value: "0"
// ENTRY-NEXT:   prefix_len: 4
// ENTRY-NEXT: }
// ENTRY:      lpm {
// ENTRY-NEXT:   value: "@"
// ENTRY-NEXT:   prefix_len: 3
// ENTRY-NEXT: }
// ENTRY-NOT:  lpm {
