// REQUIRES: p4include
// Calls that share a callee's signature: the extracts and emits of several
// header types each keep the type they were called with, two tables applied
// in several places each keep their own actions in their switches, a
// control applied twice is inlined with the arguments of each application,
// and the validity methods of several headers type alike.
// The mid end's passes ask for these signatures at every call.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-toy --top4 MidEndLast --dump %t %s
// RUN: FileCheck %s --input-file %t/shared-call-signatures-0001-P4::VESKA::PnaNicMidEnd_*_MidEndLast.p4
#include <core.p4>
header a_t { bit<8> x; }
header b_t { bit<16> y; bit<16> z; }
struct headers_t { a_t a; b_t b; a_t a2; }
struct meta_t { bit<8> m; bit<16> n; }
parser Prs<H, M>(packet_in pkt, out H hdr, inout M meta);
control Ctl<H, M>(inout H hdr, inout M meta);
control Dep<H>(packet_out pkt, in H hdr);
package Top<H, M>(Prs<H, M> p, Ctl<H, M> c, Dep<H> d);

// CHECK-LABEL: parser P(
// CHECK:      pkt.extract<a_t>(hdr.a);
// CHECK-NEXT: pkt.extract<b_t>(hdr.b);
// CHECK-NEXT: pkt.extract<a_t>(hdr.a2);
parser P(packet_in pkt, out headers_t hdr, inout meta_t meta) {
    state start {
        pkt.extract(hdr.a);
        pkt.extract(hdr.b);
        pkt.extract(hdr.a2);
        transition accept;
    }
}
control Sub(inout bit<8> v, in bit<8> w) {
    apply { v = v + w; }
}
// CHECK-LABEL: control C(
// CHECK:      apply {
// CHECK-NEXT:     if (!hdr.b.isValid() && hdr.a.isValid()) {
// CHECK-NEXT:         hdr.a2.setInvalid();
// CHECK-NEXT:         hdr.b.setValid();
// CHECK-NEXT:     }
// CHECK-NEXT:     if (hdr.a.x == 8w1) {
// CHECK-NEXT:         if (t_0.apply().hit) {
// CHECK-NEXT:             meta.m = meta.m + hdr.a.x;
// CHECK-NEXT:         }
// CHECK-NEXT:     } else if (hdr.a.x == 8w2) {
// CHECK-NEXT:         switch (t_0.apply().action_run) {
// CHECK-NEXT:             set_1: {
// CHECK-NEXT:                 hdr.a2.x = hdr.a2.x + meta.m;
// CHECK-NEXT:             }
// CHECK-NEXT:             inc: {
// CHECK-NEXT:                 meta.n = hdr.b.y;
// CHECK-NEXT:             }
// CHECK-NEXT:             default: {
// CHECK-NEXT:             }
// CHECK-NEXT:         }
// CHECK-NEXT:     } else if (t_0.apply().hit) {
// CHECK-NEXT:         meta.n = hdr.b.z;
// CHECK-NEXT:     } else {
// CHECK-NEXT:         ;
// CHECK-NEXT:     }
// CHECK-NEXT:     switch (u_0.apply().action_run) {
// CHECK-NEXT:         inc_1: {
// CHECK-NEXT:             hdr.a.x = hdr.a.x + 8w3;
// CHECK-NEXT:         }
// CHECK-NEXT:         NoAction_2: {
// CHECK-NEXT:             meta.m = 8w0;
// CHECK-NEXT:         }
// CHECK-NEXT:     }
// CHECK-NEXT:     switch (u_0.apply().action_run) {
// CHECK-NEXT:         inc_1: {
// CHECK-NEXT:             meta.m = 8w1;
// CHECK-NEXT:         }
// CHECK-NEXT:         default: {
// CHECK-NEXT:         }
// CHECK-NEXT:     }
// CHECK-NEXT: }
control C(inout headers_t hdr, inout meta_t meta) {
    Sub() sub;
    action set(bit<8> v) { meta.m = v; }
    action inc() { meta.n = meta.n + 1; }
    table t {
        key = { hdr.a.x : exact; }
        actions = { set; inc; NoAction; }
        default_action = NoAction();
    }
    table u {
        key = { hdr.b.y : exact; }
        actions = { inc; NoAction; }
        default_action = NoAction();
    }
    apply {
        if (!hdr.b.isValid() && hdr.a.isValid()) { hdr.a2.setInvalid(); hdr.b.setValid(); }
        if (hdr.a.x == 1) {
            if (t.apply().hit) { sub.apply(meta.m, hdr.a.x); }
        } else if (hdr.a.x == 2) {
            switch (t.apply().action_run) {
                set: { sub.apply(hdr.a2.x, meta.m); }
                inc: { meta.n = hdr.b.y; }
                default: { }
            }
        } else if (!t.apply().miss) {
            meta.n = hdr.b.z;
        }
        switch (u.apply().action_run) {
            inc: { sub.apply(hdr.a.x, 3); }
            NoAction: { meta.m = 0; }
        }
        switch (u.apply().action_run) {
            inc: { meta.m = 1; }
            default: { }
        }
    }
}
// CHECK-LABEL: control D(
// CHECK:      pkt.emit<b_t>(hdr.b);
// CHECK-NEXT: pkt.emit<a_t>(hdr.a2);
// CHECK-NEXT: pkt.emit<a_t>(hdr.a);
control D(packet_out pkt, in headers_t hdr) {
    apply { pkt.emit(hdr.b); pkt.emit(hdr.a2); pkt.emit(hdr.a); }
}
Top(P(), C(), D()) main;
