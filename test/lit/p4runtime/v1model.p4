// REQUIRES: p4include
// The v1model rules: digests by the type they carry, counters and meters
// by v1model's names, the support_timeout property, and pkg_info's arch.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-toy --p4runtime-files %t/p.txtpb %s 2>&1 | FileCheck --check-prefix=WARN %s
// RUN: FileCheck %s < %t/p.txtpb
#include <core.p4>
#include <v1model.p4>

header eth_h { bit<48> dst; bit<48> src; bit<16> type; }
struct headers_t { eth_h eth; }
struct learn_t { bit<48> src; bit<9> port; }
struct meta_t { bit<8> x; }

parser MyParser(packet_in pkt, out headers_t h, inout meta_t m,
                inout standard_metadata_t sm) {
    state start { pkt.extract(h.eth); transition accept; }
}
control MyVerify(inout headers_t h, inout meta_t m) { apply {} }
control MyIngress(inout headers_t h, inout meta_t m, inout standard_metadata_t sm) {
    counter(3000000000, CounterType.packets_and_bytes) big;
    direct_counter(CounterType.packets) hits;
    register<bit<8>>(16) regs;
    action learn() {
        digest<learn_t>(1, {h.eth.src, sm.ingress_port});
        big.count(0);
        regs.write(0, 1);
    }
    action learn_again() {
        digest<learn_t>(1, {h.eth.dst, sm.ingress_port});
        // WARN: v1model.p4([[@LINE+1]]): [--Wwarn=mismatch] warning: Cannot find a good name for digest(32w1, { h.eth.src, h.eth.type }) method call, using auto-generated name 'digest_0'
        digest<tuple<bit<48>, bit<16>>>(1, {h.eth.src, h.eth.type});
    }
    action count_hit() { hits.count(); }
    table t {
        key = { h.eth.dst : exact; }
        actions = { learn; learn_again; count_hit; }
        default_action = learn;
        counters = hits;
        support_timeout = true;
    }
    apply { t.apply(); }
}
control MyEgress(inout headers_t h, inout meta_t m, inout standard_metadata_t sm) { apply {} }
control MyCompute(inout headers_t h, inout meta_t m) { apply {} }
control MyDeparser(packet_out pkt, in headers_t h) { apply { pkt.emit(h.eth); } }
V1Switch(MyParser(), MyVerify(), MyIngress(), MyEgress(), MyCompute(), MyDeparser()) main;

// CHECK-LABEL: pkg_info {
// CHECK-NEXT:    arch: "v1model"
// CHECK-LABEL: name: "MyIngress.t"
// CHECK:         direct_resource_ids: [[HITS:[0-9]+]]
// CHECK-NEXT:    size: 1024
// CHECK-NEXT:    idle_timeout_behavior: NOTIFY_CONTROL
// CHECK-LABEL: counters {
// CHECK:           name: "MyIngress.big"
// CHECK:           unit: BOTH
// CHECK:         size: 3000000000
// CHECK-LABEL: direct_counters {
// CHECK-NEXT:    preamble {
// CHECK-NEXT:      id: [[HITS]]
// CHECK:           unit: PACKETS
// CHECK-LABEL: registers {
// CHECK:           name: "MyIngress.regs"
// Two calls with one struct type make one digest named after it.
// CHECK-LABEL: digests {
// CHECK-NEXT:    preamble {
// CHECK-NEXT:      id: {{[0-9]+}}
// CHECK-NEXT:      name: "learn_t"
// CHECK-NEXT:      alias: "learn_t"
// CHECK-NEXT:    }
// CHECK-NEXT:    type_spec {
// CHECK-NEXT:      struct {
// CHECK-NEXT:        name: "learn_t"
// CHECK-LABEL: digests {
// CHECK-NEXT:    preamble {
// CHECK-NEXT:      id: {{[0-9]+}}
// CHECK-NEXT:      name: "digest_0"
// CHECK:           tuple {
// CHECK-NOT:   digests {
