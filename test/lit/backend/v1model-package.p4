// A v1model program passes the stages before the back end; the PNA back end
// then refuses its package: the warning on its name, the error on the
// missing "main_parser", status 1 and no pipeline description, with "-o"
// or without.
// REQUIRES: p4-parser, p4include
// RUN: rm -rf %t && mkdir -p %t && cd %t
// RUN: %not %qzm-pna -o %t/out.json %s 2>&1 | FileCheck --implicit-check-not=warning: --implicit-check-not=error: %s
// RUN: %not %qzm-pna %s 2>&1 | FileCheck --implicit-check-not=warning: --implicit-check-not=error: %s
// RUN: ls %t | FileCheck --allow-empty --check-prefix=NOTHING %s
// NOTHING-NOT: {{.}}
// CHECK:      v1model.p4({{[0-9]+}}): [--Wwarn=invalid] warning: V1Switch: the main package should be called PNA_NIC; are you using the wrong architecture?
// CHECK:      v1model-package.p4([[#@LINE+36]]): [--Werror=Target model error] error: Package package V1Switch has no parameter named 'main_parser'
// CHECK-NEXT: Are you using an up-to-date 'pna.p4'?
#include <core.p4>
#include <v1model.p4>

header h_t { bit<8> f; }
struct headers_t { h_t h; }
struct metadata_t { }

parser P(packet_in pkt, out headers_t hdr, inout metadata_t meta,
         inout standard_metadata_t std) {
    state start {
        pkt.extract(hdr.h);
        transition accept;
    }
}
control VC(inout headers_t hdr, inout metadata_t meta) {
    apply { }
}
control I(inout headers_t hdr, inout metadata_t meta, inout standard_metadata_t std) {
    action to_port(bit<9> port) { std.egress_spec = port; }
    table t {
        key = { hdr.h.f : exact; }
        actions = { to_port; NoAction; }
    }
    apply { t.apply(); }
}
control E(inout headers_t hdr, inout metadata_t meta, inout standard_metadata_t std) {
    apply { }
}
control CC(inout headers_t hdr, inout metadata_t meta) {
    apply { }
}
control D(packet_out pkt, in headers_t hdr) {
    apply { pkt.emit(hdr.h); }
}
V1Switch(P(), VC(), I(), E(), CC(), D()) main;
