// REQUIRES: p4include
// Functions kept by "-O0" that call one another several times: the P4Info
// is written at once, with the digest that the innermost one sends; each
// body is looked at once, not once per path of calls to it.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-toy -O0 --p4runtime-files %t/p.txtpb %s 2>&1 | FileCheck --allow-empty --check-prefix=QUIET %s
// RUN: FileCheck %s < %t/p.txtpb
// QUIET-NOT: {{.}}
// CHECK:     digests {
// CHECK:       name: "noted_t"
// CHECK-NOT: digests {
#include <core.p4>
#include <v1model.p4>

header eth_h { bit<48> dst; bit<48> src; bit<16> type; }
struct headers_t { eth_h eth; }
struct meta_t { }
struct noted_t { bit<16> type; }

void f0(in bit<16> t) { digest<noted_t>(1, {t}); }
void f1(in bit<16> t) { f0(t); f0(t + 1); }
void f2(in bit<16> t) { f1(t); f1(t + 1); }
void f3(in bit<16> t) { f2(t); f2(t + 1); }
void f4(in bit<16> t) { f3(t); f3(t + 1); }
void f5(in bit<16> t) { f4(t); f4(t + 1); }
void f6(in bit<16> t) { f5(t); f5(t + 1); }
void f7(in bit<16> t) { f6(t); f6(t + 1); }
void f8(in bit<16> t) { f7(t); f7(t + 1); }
void f9(in bit<16> t) { f8(t); f8(t + 1); }
void f10(in bit<16> t) { f9(t); f9(t + 1); }
void f11(in bit<16> t) { f10(t); f10(t + 1); }
void f12(in bit<16> t) { f11(t); f11(t + 1); }
void f13(in bit<16> t) { f12(t); f12(t + 1); }
void f14(in bit<16> t) { f13(t); f13(t + 1); }
void f15(in bit<16> t) { f14(t); f14(t + 1); }
void f16(in bit<16> t) { f15(t); f15(t + 1); }
void f17(in bit<16> t) { f16(t); f16(t + 1); }
void f18(in bit<16> t) { f17(t); f17(t + 1); }
void f19(in bit<16> t) { f18(t); f18(t + 1); }
void f20(in bit<16> t) { f19(t); f19(t + 1); }
void f21(in bit<16> t) { f20(t); f20(t + 1); }
void f22(in bit<16> t) { f21(t); f21(t + 1); }
void f23(in bit<16> t) { f22(t); f22(t + 1); }
void f24(in bit<16> t) { f23(t); f23(t + 1); }
void f25(in bit<16> t) { f24(t); f24(t + 1); }
void f26(in bit<16> t) { f25(t); f25(t + 1); }
void f27(in bit<16> t) { f26(t); f26(t + 1); }
void f28(in bit<16> t) { f27(t); f27(t + 1); }
void f29(in bit<16> t) { f28(t); f28(t + 1); }
void f30(in bit<16> t) { f29(t); f29(t + 1); }
void f31(in bit<16> t) { f30(t); f30(t + 1); }

parser MyParser(packet_in pkt, out headers_t h, inout meta_t m, inout standard_metadata_t sm) {
    state start { pkt.extract(h.eth); f31(h.eth.type); transition accept; }
}
control MyVerify(inout headers_t h, inout meta_t m) { apply { } }
control MyIngress(inout headers_t h, inout meta_t m, inout standard_metadata_t sm) {
    apply { f31(h.eth.type); }
}
control MyEgress(inout headers_t h, inout meta_t m, inout standard_metadata_t sm) { apply { } }
control MyCompute(inout headers_t h, inout meta_t m) { apply { } }
control MyDeparser(packet_out pkt, in headers_t h) { apply { pkt.emit(h.eth); } }
V1Switch(MyParser(), MyVerify(), MyIngress(), MyEgress(), MyCompute(), MyDeparser()) main;
