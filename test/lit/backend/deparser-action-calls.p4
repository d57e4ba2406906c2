// REQUIRES: p4include, pna-backend
// The deparser applies no tables, so a direct action call there runs as
// the action's body written at the call, its parameters bound to the
// constant arguments (under "-O0" the call still passes them). The call
// once became the apply of a synthesized table, refused with a diagnostic
// naming a table the program never had.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s
// RUN: %veska-json-check %t/out.json
// RUN: FileCheck %s < %t/out.json
// RUN: %qzm-pna -O0 -o %t/o0.json %s
// RUN: %veska-json-check %t/o0.json
// RUN: FileCheck %s < %t/o0.json
// CHECK:      "deparsers" : [
// CHECK:      "order" : ["h"],
// CHECK-NEXT: "primitives" : [
// CHECK:        "value" : ["h", "a"]
// CHECK:        "value" : "0x01"
// CHECK:        "value" : ["h", "b"]
// CHECK:        "value" : "0x02"
// CHECK:      "actions" : [],
// CHECK:      "tables" : [],
// A body the deparser cannot run is refused at its statement, quoted as
// the action writes it.
// RUN: %not %qzm-pna -DRUNTIME %s 2>&1 | FileCheck --check-prefix=RUNTIME %s
// RUNTIME: ([[# @LINE + 17]]): [--Werror=unsupported] error: hdr.h.b = v: not supported within a deparser on this target
#include <core.p4>
#include <pna.p4>
header H { bit<8> a; bit<8> b; }
struct hdr_t { H h; }
struct meta_t { }
parser P(packet_in pkt, out hdr_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}
control C(inout hdr_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    apply { }
}
control D(packet_out pkt, inout hdr_t hdr, in meta_t meta,
          in pna_main_output_metadata_t ostd) {
    action set() { hdr.h.a = 1; }
    action put(bit<8> v) { hdr.h.b = v; }
    apply {
        set();
#ifdef RUNTIME
        put(hdr.h.a);
#else
        put(2);
#endif
        pkt.emit(hdr.h);
    }
}
PNA_NIC(P(), C(), D()) main;
