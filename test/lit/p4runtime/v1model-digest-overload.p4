// REQUIRES: p4include
// A v1model program may overload the extern function digest with other
// parameter lists. Only v1model's digest(receiver, data) sends a digest to
// the controller: a call of another overload is no digest of the P4Info,
// and never an internal error; the real digest beside it is still one.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-toy --p4runtime-files %t/p.txtpb %s 2>&1 | FileCheck --allow-empty --check-prefix=QUIET %s
// RUN: FileCheck %s < %t/p.txtpb
// QUIET-NOT: {{.}}
#include <core.p4>
#include <v1model.p4>

extern void digest<T>(in T data);
extern void digest<T, U>(in T data, in U more, in bit<8> tag);
header h_t { bit<8> a; }
struct H { h_t h; }
struct learn_t { bit<8> a; }
struct M { }
parser P(packet_in pkt, out H hdr, inout M m, inout standard_metadata_t sm) {
    state start { pkt.extract(hdr.h); transition accept; }
}
control VC(inout H hdr, inout M m) { apply { } }
control I(inout H hdr, inout M m, inout standard_metadata_t sm) {
    apply {
        digest(hdr.h.a);
        digest(hdr.h, hdr.h.a, 3);
        digest<learn_t>(1, { hdr.h.a });
    }
}
control E(inout H hdr, inout M m, inout standard_metadata_t sm) { apply { } }
control CC(inout H hdr, inout M m) { apply { } }
control D(packet_out pkt, in H hdr) { apply { pkt.emit(hdr.h); } }
V1Switch(P(), VC(), I(), E(), CC(), D()) main;

// CHECK:      digests {
// CHECK-NEXT:   preamble {
// CHECK-NEXT:     id: {{[0-9]+}}
// CHECK-NEXT:     name: "learn_t"
// CHECK-NOT:  digests {
