// REQUIRES: p4include, pna-backend
// With the front end's filling in of default values (in P4::PassRepeated)
// excluded, every call, apply and instance that leaves out a parameter with
// a default value is refused where it is written, naming the pass, rather
// than failing later on the missing value, or compiling without it. One
// that gives every argument is not refused. In full, the program compiles.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %not %qzm-pna --excludeFrontendPasses P4::PassRepeated -o %t/out.json %s 2>&1 \
// RUN:   | FileCheck --implicit-check-not=error: --implicit-check-not=Bug %s
// RUN: test ! -e %t/out.json
// RUN: %qzm-pna -o %t/full.json %s 2>&1 | FileCheck --allow-empty --check-prefix=FULL %s
// RUN: %veska-json-check %t/full.json
// FULL-NOT: {{.}}
#include <core.p4>
#include <pna.p4>

header h_t { bit<8> a; bit<8> b; bit<8> c; }
struct headers_t { h_t h; }
struct meta_t { }

parser Sub(packet_in pkt, out h_t h, in bit<8> skip = 0) {
    state start { pkt.extract(h); transition accept; }
}

parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    Sub() sub;
// CHECK-DAG: default-arguments-excluded.p4([[# @LINE+1]]): [--Werror=unsupported] error: sub.apply(pkt, hdr.h): a parameter left out
    state start { sub.apply(pkt, hdr.h); transition accept; }
}

bit<8> addTo(in bit<8> x, in bit<8> d = 3) { return x + d; }

control Bump(inout bit<8> x)(bit<8> k = 9) {
    apply { x = x + k; }
}

control Add(inout bit<8> x, in bit<8> d = 2) {
    apply { x = x + d; }
}

control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
// CHECK-DAG: default-arguments-excluded.p4([[# @LINE+1]]): [--Werror=unsupported] error: bump: a parameter left out takes its default value only by P4::PassRepeated, which cannot be excluded here
    Bump() bump;
    Bump(1) once;
    Add() add;
    action put(inout bit<8> x, in bit<8> d = 4) { x = x + d; }
// CHECK-DAG: default-arguments-excluded.p4([[# @LINE+1]]): [--Werror=unsupported] error: put(hdr.h.b): a parameter left out
    action twice() { put(hdr.h.b); put(hdr.h.b, 1); }
    apply {
// CHECK-DAG: default-arguments-excluded.p4([[# @LINE+1]]): [--Werror=unsupported] error: addTo(hdr.h.a): a parameter left out
        hdr.h.a = addTo(hdr.h.a) + addTo(hdr.h.b, 1);
// CHECK-DAG: default-arguments-excluded.p4([[# @LINE+1]]): [--Werror=unsupported] error: put(hdr.h.c): a parameter left out
        put(hdr.h.c);
        twice();
        bump.apply(hdr.h.b);
        once.apply(hdr.h.b);
// CHECK-DAG: default-arguments-excluded.p4([[# @LINE+1]]): [--Werror=unsupported] error: add.apply(hdr.h.c): a parameter left out
        add.apply(hdr.h.c);
        add.apply(d = 1, x = hdr.h.a);
    }
}

control D(packet_out pkt, inout headers_t hdr, in meta_t meta,
          in pna_main_output_metadata_t ostd)(bool emit = true) {
    apply { if (emit) { pkt.emit(hdr.h); } }
}

// CHECK-DAG: default-arguments-excluded.p4([[# @LINE+1]]): [--Werror=unsupported] error: D: a parameter left out
PNA_NIC(P(), C(), D()) main;
