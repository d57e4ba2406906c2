// REQUIRES: p4include
// PSA and uBPF take PSA's names; uBPF has no digests and no idle timeout.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-toy --arch psa --p4runtime-files %t/psa.txtpb %s 2>/dev/null
// RUN: FileCheck --check-prefix=PSA %s < %t/psa.txtpb
// RUN: %qzm-toy --arch ubpf --p4runtime-files %t/ubpf.txtpb %s 2>/dev/null
// RUN: FileCheck --check-prefix=UBPF %s < %t/ubpf.txtpb
#include "Inputs/mini_psa.p4"

header h_t { bit<8> a; bit<8> b; }
struct headers_t { h_t h; }

control MyPipe(inout headers_t hdr) {
    Counter<bit<32>, bit<8>>(64, PSA_CounterType_t.PACKETS_AND_BYTES) by_a;
    DirectCounter<bit<32>>(PSA_CounterType_t.BYTES) hits;
    Digest<h_t>() learn;
    action count_a() { by_a.count(hdr.h.a); hits.count(); learn.pack(hdr.h); }
    table t {
        key = { hdr.h.a : exact; }
        actions = { count_a; }
        default_action = count_a;
        psa_direct_counter = hits;
        psa_idle_timeout = PSA_IdleTimeout_t.NOTIFY_CONTROL;
    }
    apply { t.apply(); }
}
Switch(MyPipe()) main;

// PSA:      arch: "psa"
// PSA:      direct_resource_ids:
// PSA-NEXT: size: 1024
// PSA-NEXT: idle_timeout_behavior: NOTIFY_CONTROL
// PSA:      counters {
// PSA:        name: "MyPipe.by_a"
// PSA:        unit: BOTH
// PSA:      direct_counters {
// PSA:        name: "MyPipe.hits"
// PSA:      digests {
// PSA:        name: "MyPipe.learn"
// PSA:          header {
// PSA-NEXT:       name: "h_t"

// UBPF:      arch: "ubpf"
// UBPF:      direct_resource_ids:
// UBPF-NEXT: size: 1024
// UBPF-NEXT: }
// UBPF:      counters {
// UBPF:        name: "MyPipe.by_a"
// UBPF:      direct_counters {
// UBPF-NOT:  digests
