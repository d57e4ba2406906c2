// REQUIRES: p4include, pna-backend
// A generic controller header is described by its instance, with the
// instance's field widths; the generic declaration itself has no fields
// a controller could read and is not described.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json --p4runtime-files %t/p.txtpb %s 2>&1 | FileCheck --allow-empty --check-prefix=QUIET %s
// RUN: FileCheck %s < %t/p.txtpb
// QUIET-NOT: {{.}}
#include <core.p4>
#include <pna.p4>

header h_t { bit<8> a; bit<16> b; }
@controller_header("packet_in") header to_cpu_t<T> { T f; bit<8> reason; }
struct H { h_t h; to_cpu_t<bit<16>> cpu; }
struct M { }
parser P(packet_in p, out H h, inout M m, in pna_main_parser_input_metadata_t i) {
    state start { p.extract(h.h); transition accept; }
}
control C(inout H h, inout M m, in pna_main_input_metadata_t i, inout pna_main_output_metadata_t o) {
    apply {
        h.cpu.setValid();
        h.cpu.f = h.h.b;
        h.cpu.reason = h.h.a;
    }
}
control D(packet_out p, inout H h, in M m, in pna_main_output_metadata_t o) {
    apply { p.emit(h.cpu); p.emit(h.h); }
}
PNA_NIC(P(), C(), D()) main;

// CHECK:      controller_packet_metadata {
// CHECK:        name: "packet_in"
// CHECK:        metadata {
// CHECK-NEXT:     id: 1
// CHECK-NEXT:     name: "f"
// CHECK-NEXT:     bitwidth: 16
// CHECK-NEXT:   }
// CHECK-NEXT:   metadata {
// CHECK-NEXT:     id: 2
// CHECK-NEXT:     name: "reason"
// CHECK-NEXT:     bitwidth: 8
// CHECK-NEXT:   }
// CHECK-NEXT: }
// CHECK-NOT:  controller_packet_metadata
