// REQUIRES: p4include, pna-backend
// A field access of an invalid header in the body of a control or parser is
// told once, in the body, however often the block is applied: the inlined
// copies, where the call's argument stands for the header parameter, add
// nothing. A header the caller made invalid is told at the call's argument,
// and the caller's own accesses where they are.
// RUN: %qzm-pna -o %t.json %s 2>&1 | FileCheck --implicit-check-not=warning: %s
#include <core.p4>
#include <pna.p4>
header ip_t { bit<8> ttl; bit<8> proto; }
struct H { ip_t ip; ip_t inner; }
struct M { bit<8> k; }
control Strip(inout ip_t ip) {
    apply {
        ip.setInvalid();
        // CHECK: def-use-inlined-header-parameter.p4([[@LINE+1]]): [--Wwarn=invalid-header] warning: accessing a field of an invalid header ip
        ip.ttl = 3;
    }
}
control Fill(out ip_t ip) {
    // CHECK: def-use-inlined-header-parameter.p4([[@LINE+1]]): [--Wwarn=invalid-header] warning: accessing a field of an invalid header ip
    apply { ip.ttl = 1; }
}
control Bump(inout ip_t ip) {
    apply { ip.ttl = ip.ttl + 1; }
}
parser Sub(packet_in pkt, inout ip_t ip) {
    state start {
        ip.setInvalid();
        // CHECK: def-use-inlined-header-parameter.p4([[@LINE+1]]): [--Wwarn=invalid-header] warning: accessing a field of an invalid header ip
        ip.proto = 3;
        transition accept;
    }
}
parser P(packet_in pkt, out H h, inout M m, in pna_main_parser_input_metadata_t istd) {
    Sub() sub;
    state start {
        pkt.extract(h.ip);
        sub.apply(pkt, h.ip);
        // The caller's own read after the call is its own access.
        // CHECK: def-use-inlined-header-parameter.p4([[@LINE+1]]): [--Wwarn=invalid-header] warning: accessing a field of an invalid header h.ip
        transition select(h.ip.ttl) { 0: again; default: accept; }
    }
    state again { sub.apply(pkt, h.ip); transition accept; }
}
control C(inout H h, inout M m, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    Strip() s1;
    Strip() s2;
    Fill() f1;
    Fill() f2;
    Bump() b;
    apply {
        s1.apply(h.ip);
        s2.apply(h.ip);
        f1.apply(h.inner);
        f2.apply(h.inner);
        h.inner.setInvalid();
        // CHECK: def-use-inlined-header-parameter.p4([[@LINE+1]]): [--Wwarn=invalid-header] warning: accessing a field of an invalid header h.inner
        b.apply(h.inner);
    }
}
control D(packet_out pkt, inout H h, in M m, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(h.ip); pkt.emit(h.inner); }
}
PNA_NIC(P(), C(), D()) main;
