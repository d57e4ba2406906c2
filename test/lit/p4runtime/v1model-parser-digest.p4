// REQUIRES: p4include
// A v1model parser may call digest, in its own states or in those of a
// parser it applies, and so may a function, kept as a function by "-O0":
// the controller gets each such digest in the P4Info as it gets one sent
// from a control, each type once.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-toy --p4runtime-files %t/p.txtpb %s 2>&1 | FileCheck --allow-empty --check-prefix=QUIET %s
// RUN: FileCheck %s < %t/p.txtpb
// RUN: grep -A4 "^digests" %t/p.txtpb | grep "name:" | sort | FileCheck --check-prefix=NAMES %s
// RUN: %qzm-toy -O0 --p4runtime-files %t/o0.txtpb %s 2>&1 | FileCheck --allow-empty --check-prefix=QUIET %s
// RUN: FileCheck %s < %t/o0.txtpb
// RUN: grep -A4 "^digests" %t/o0.txtpb | grep "name:" | sort | FileCheck --check-prefix=NAMES %s
// QUIET-NOT: {{.}}
#include <core.p4>
#include <v1model.p4>

header eth_h { bit<48> dst; bit<48> src; bit<16> type; }
struct headers_t { eth_h eth; }
struct meta_t { }
struct seen_t { bit<48> src; }
struct inner_t { bit<16> type; }
struct ingress_t { bit<48> dst; }
struct noted_t { bit<16> type; }

void note(in bit<16> type) { digest<noted_t>(4, {type}); }

parser Inner(packet_in pkt, in headers_t h) {
    state start { digest<inner_t>(2, {h.eth.type}); transition accept; }
}
parser MyParser(packet_in pkt, out headers_t h, inout meta_t m, inout standard_metadata_t sm) {
    Inner() inner;
    state start {
        pkt.extract(h.eth);
        digest<seen_t>(1, {h.eth.src});
        transition select(h.eth.type) { 0x800: more; default: accept; }
    }
    state more { inner.apply(pkt, h); digest<seen_t>(1, {h.eth.dst}); transition accept; }
}
control MyVerify(inout headers_t h, inout meta_t m) { apply { } }
control MyIngress(inout headers_t h, inout meta_t m, inout standard_metadata_t sm) {
    apply { digest<ingress_t>(3, {h.eth.dst}); digest<seen_t>(1, {h.eth.src}); note(h.eth.type); }
}
control MyEgress(inout headers_t h, inout meta_t m, inout standard_metadata_t sm) { apply { } }
control MyCompute(inout headers_t h, inout meta_t m) { apply { } }
control MyDeparser(packet_out pkt, in headers_t h) { apply { pkt.emit(h.eth); } }
V1Switch(MyParser(), MyVerify(), MyIngress(), MyEgress(), MyCompute(), MyDeparser()) main;

// Four digests, each once, whatever the order of the blocks.
// NAMES:      name: "ingress_t"
// NAMES-NEXT: name: "inner_t"
// NAMES-NEXT: name: "noted_t"
// NAMES-NEXT: name: "seen_t"
// NAMES-NOT:  name:
// CHECK-LABEL: type_info {
// CHECK-DAG:     key: "inner_t"
// CHECK-DAG:     key: "seen_t"
// CHECK-DAG:     key: "ingress_t"
// CHECK-DAG:     key: "noted_t"
