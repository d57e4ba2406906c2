// REQUIRES: p4include, pna-backend
// Only the whole word pragma after "@" starts a pragma, whose body runs to the
// end of the line; a longer name that begins with it (@pragma_like, @pragmas,
// @pragma2) is an ordinary annotation, and the declaration after it on the
// same line is kept: the table is compiled under its name.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s 2>&1 | FileCheck --allow-empty --check-prefix=QUIET %s
// QUIET-NOT: error:
// RUN: FileCheck %s < %t/out.json
// CHECK-DAG: "name" : "C.tt"
// CHECK-DAG: "name" : "C.uu"
// CHECK-DAG: "name" : "C.vv"
#include <core.p4>
#include <pna.p4>
header h_t { bit<8> a; bit<8> b; }
struct H { h_t h; }
struct M { bit<8> m; }
parser P(packet_in pkt, out H hdr, inout M meta, in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; } }
control C(inout H hdr, inout M meta, in pna_main_input_metadata_t istd, inout pna_main_output_metadata_t ostd) {
    @pragma_like("x") @name("tt") table t { key = { hdr.h.a : exact; } actions = { NoAction; } }
    @pragmas @name("uu") table u { key = { hdr.h.b : exact; } actions = { NoAction; } }
    @pragma2(1) @name("vv") table v { key = { meta.m : exact; } actions = { NoAction; } }
    apply { t.apply(); u.apply(); v.apply(); }
}
control D(packet_out pkt, inout H hdr, in M meta, in pna_main_output_metadata_t ostd) { apply { pkt.emit(hdr.h); } }
PNA_NIC(P(), C(), D()) main;
