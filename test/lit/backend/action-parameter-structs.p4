// REQUIRES: p4include, pna-backend
// A table action's parameter of a struct type, nested or the package's
// metadata struct, is refused with the target's error alone, and no file is
// written. (The nested struct once led on to an internal error while the
// body was converted; the metadata struct, flattened for the interface but
// not for the parameter, to a type error about the field it had lost.)
// RUN: rm -rf %t && mkdir -p %t
// RUN: %not %qzm-pna -o %t/nested.json -DPARAM=g_t %s 2>&1 \
// RUN:   | FileCheck --implicit-check-not=error: --implicit-check-not=Bug %s
// RUN: %not %qzm-pna -o %t/meta.json -DPARAM=meta_t %s 2>&1 \
// RUN:   | FileCheck --implicit-check-not=error: --implicit-check-not=Bug %s
// RUN: test ! -e %t/nested.json && test ! -e %t/meta.json
// CHECK: error: p: action parameters must be bit<> or int<> on this target
#include <core.p4>
#include <pna.p4>
header H { bit<8> a; }
struct hdr_t { H h; }
struct f_t { bit<8> x; }
struct g_t { f_t m; }
struct meta_t { f_t m; }
parser P(packet_in pkt, out hdr_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}
control C(inout hdr_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    action a(PARAM p) { hdr.h.a = p.m.x; }
    table t { key = { hdr.h.a : exact; } actions = { a; } }
    apply { t.apply(); }
}
control D(packet_out pkt, inout hdr_t hdr, in meta_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}
PNA_NIC(P(), C(), D()) main;
