// REQUIRES: p4include
// An abstract method may use its own parameters and locals and the
// top-level declarations only, not the locals or parameters of the parser
// or control that declares the instance. Each such name is reported where
// the method's body uses it; a control local read there was reported late
// as "declaration not found" after a warning that it "may be
// uninitialized", and the others compiled.
// RUN: %not %qzm-pna %s 2>&1 | FileCheck --implicit-check-not=error --implicit-check-not=warning --implicit-check-not=Bug %s
// Names of the method itself and top-level ones compile; the target then
// refuses the value the program's own extern returns.
// RUN: %not %qzm-pna -DREACHABLE %s 2>&1 | FileCheck --check-prefix=REACHABLE --implicit-check-not=error --implicit-check-not=Bug %s
// REACHABLE: [--Werror=target-error] error: top.get(hdr.h.a): not supported
#include <core.p4>
#include <pna.p4>
header h_t { bit<8> a; }
struct hdrs_t { h_t h; }
struct meta_t { }
const bit<8> K = 3;
extern E {
    E();
    abstract bit<8> f(in bit<8> v);
    bit<8> get(in bit<8> v);
    void run();
}
E() top = { bit<8> f(in bit<8> v) { return v + K; } };
parser P(packet_in pkt, out hdrs_t hdr, inout meta_t meta, in pna_main_parser_input_metadata_t istd) {
    bit<8> seen;
    E() pe = {
        bit<8> f(in bit<8> v) {
#ifndef REACHABLE
// CHECK: abstract-method-reach.p4([[# @LINE+1]]): [--Werror=invalid] error: seen: an abstract method can only refer to its own parameters and locals and to top-level declarations, not to those of parser P
            return v + seen;
#else
            return v;
#endif
        }
    };
    state start { pkt.extract(hdr.h); seen = hdr.h.a; transition accept; }
}
control Sub(inout bit<8> x)(bit<8> k) {
    E() e = {
        bit<8> f(in bit<8> v) {
#ifndef REACHABLE
// CHECK: abstract-method-reach.p4([[# @LINE+1]]): [--Werror=invalid] error: k: an abstract method can only refer to its own parameters and locals and to top-level declarations, not to those of control Sub
            return v + k;
#else
            return v;
#endif
        }
    };
    apply { e.run(); x = x + k; }
}
control C(inout hdrs_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    bit<8> loc = 1;
    const bit<8> CK = 2;
    Counter<bit<32>, bit<8>>(256, PNA_CounterType_t.PACKETS) cnt;
    action a() { }
    table t { key = { hdr.h.a : exact; } actions = { a; } default_action = a; }
    Sub(1) s;
    E() e = {
        bit<8> f(in bit<8> v) {
            // A name of the method's own hides the control's.
            bit<8> loc = v + K;
            top.run();
#ifndef REACHABLE
// CHECK: abstract-method-reach.p4([[# @LINE+6]]): [--Werror=invalid] error: hdr: an abstract method can only refer to its own parameters and locals and to top-level declarations, not to those of control C
// CHECK: abstract-method-reach.p4([[# @LINE+6]]): [--Werror=invalid] error: CK: an abstract method can only refer to its own parameters and locals and to top-level declarations, not to those of control C
// CHECK: abstract-method-reach.p4([[# @LINE+6]]): [--Werror=invalid] error: cnt: an abstract method can only refer to its own parameters and locals and to top-level declarations, not to those of control C
// CHECK: abstract-method-reach.p4([[# @LINE+6]]): [--Werror=invalid] error: t: an abstract method can only refer to its own parameters and locals and to top-level declarations, not to those of control C
// CHECK: abstract-method-reach.p4([[# @LINE+6]]): [--Werror=invalid] error: s: an abstract method can only refer to its own parameters and locals and to top-level declarations, not to those of control C
// CHECK: abstract-method-reach.p4([[# @LINE+6]]): [--Werror=invalid] error: e: an abstract method can only refer to its own parameters and locals and to top-level declarations, not to those of control C
            hdr.h.a = v;
            loc = loc + CK;
            cnt.count(v);
            t.apply();
            s.apply(loc);
            e.run();
#endif
            return loc;
        }
    };
    apply { loc = hdr.h.a; e.run(); s.apply(hdr.h.a); hdr.h.a = top.get(hdr.h.a) + loc; }
}
control D(packet_out pkt, inout hdrs_t hdr, in meta_t meta, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}
PNA_NIC(P(), C(), D()) main;
