// REQUIRES: p4include
// A digest of a type with no name is named after its call: the copies of
// one call that the compiler makes (a function called twice, an action that
// two tables list) send one digest, named and warned about once. A generic
// function called with two data types sends two.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-toy --p4runtime-files %t/p.txtpb %s 2>&1 | FileCheck --check-prefix=WARN --implicit-check-not=warning: %s
// RUN: FileCheck %s < %t/p.txtpb
#include <core.p4>
#include <v1model.p4>

header h_t { bit<8> a; bit<16> b; }
struct H { h_t h; }
struct M { }
parser P(packet_in pkt, out H hdr, inout M m, inout standard_metadata_t sm) {
    state start { pkt.extract(hdr.h); transition accept; }
}
control VC(inout H hdr, inout M m) { apply { } }
// WARN-DAG: v1model-digest-copies.p4([[@LINE+1]]): [--Wwarn=mismatch] warning: Cannot find a good name for digest(32w1, { x }) method call, using auto-generated name 'digest_1'
void send(in bit<8> x) { digest(1, {x}); }
// The second name made here is not told: one warning per place.
// WARN-DAG: v1model-digest-copies.p4([[@LINE+1]]): [--Wwarn=mismatch] warning: Cannot find a good name for digest(32w1, { x }) method call, using auto-generated name 'digest_2'
void sendAny<T>(in T x) { digest(1, {x}); }
control I(inout H hdr, inout M m, inout standard_metadata_t sm) {
    action shared() {
// WARN-DAG: v1model-digest-copies.p4([[@LINE+1]]): [--Wwarn=mismatch] warning: Cannot find a good name for digest(32w1, { hdr.h.b }) method call, using auto-generated name 'digest_0'
        digest(1, {hdr.h.b});
    }
    table t1 { key = { hdr.h.a : exact; } actions = { shared; } }
    table t2 { key = { hdr.h.b : exact; } actions = { shared; } }
    apply {
        send(hdr.h.a);
        send(hdr.h.a + 1);
        sendAny(hdr.h.a);
        sendAny(hdr.h.b);
        sendAny(hdr.h.a);
        t1.apply();
        t2.apply();
    }
}
control E(inout H hdr, inout M m, inout standard_metadata_t sm) { apply { } }
control CC(inout H hdr, inout M m) { apply { } }
control D(packet_out pkt, in H hdr) { apply { pkt.emit(hdr.h); } }
V1Switch(P(), VC(), I(), E(), CC(), D()) main;
// CHECK:      digests {
// CHECK-NEXT:   preamble {
// CHECK-NEXT:     id:
// CHECK-NEXT:     name: "digest_0"
// CHECK:            bitwidth: 16
// CHECK:      digests {
// CHECK-NEXT:   preamble {
// CHECK-NEXT:     id:
// CHECK-NEXT:     name: "digest_1"
// CHECK:            bitwidth: 8
// CHECK:      digests {
// CHECK-NEXT:   preamble {
// CHECK-NEXT:     id:
// CHECK-NEXT:     name: "digest_2"
// CHECK:            bitwidth: 8
// CHECK:      digests {
// CHECK-NEXT:   preamble {
// CHECK-NEXT:     id:
// CHECK-NEXT:     name: "digest_3"
// CHECK:            bitwidth: 16
// CHECK-NOT:  digests {
