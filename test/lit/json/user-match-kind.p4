// REQUIRES: p4include, pna-backend
// A match kind that the program declares itself is refused at its
// declaration where a table uses it: the NIC runs only the kinds of its
// architecture and stops on a table with another. The architecture's own
// (optional, range, selector) stay.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %not %qzm-pna -o %t/out.json %s 2>&1 | FileCheck %s --implicit-check-not=error:
// RUN: test ! -e %t/out.json
// RUN: %qzm-pna -DKNOWN -o %t/known.json %s
// RUN: %veska-json-check %t/known.json
#include <core.p4>
#include <pna.p4>
// CHECK: user-match-kind.p4([[# @LINE+1]]): [--Werror=unsupported] error: mymatch: match type not supported on this target
match_kind { mymatch }
header h_t { bit<8> a; bit<8> b; }
struct H { h_t h; }
struct M { bit<8> m; }
parser P(packet_in pkt, out H hdr, inout M meta, in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}
control C(inout H hdr, inout M meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    action a(bit<8> v) { meta.m = v; }
#ifdef KNOWN
    table t { key = { hdr.h.a : optional; hdr.h.b : range; } actions = { a; } }
#else
    table t { key = { hdr.h.a : mymatch; hdr.h.b : mymatch; } actions = { a; } }
#endif
    apply { t.apply(); }
}
control D(packet_out pkt, inout H hdr, in M meta, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}
PNA_NIC(P(), C(), D()) main;
