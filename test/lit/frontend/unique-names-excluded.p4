// REQUIRES: p4include, pna-backend
// With UniqueNames excluded, two declarations of one name in different
// blocks, or in two actions of a control, would clash once moved to the
// start of their control or function: the second is refused where it is
// written, naming the pass (it was "Duplicates declaration", an error about
// a program that has none). In full, the program compiles.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %not %qzm-pna --excludeFrontendPasses UniqueNames -o %t/out.json %s 2>&1 \
// RUN:   | FileCheck --implicit-check-not=error: %s
// RUN: test ! -e %t/out.json
// RUN: %qzm-pna -o %t/full.json %s 2>&1 | FileCheck --allow-empty --check-prefix=FULL %s
// RUN: %veska-json-check %t/full.json
// FULL-NOT: {{.}}
#include <core.p4>
#include <pna.p4>

header h_t { bit<8> a; bit<8> b; }
struct headers_t { h_t h; }
struct meta_t { }

parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}

control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    action a1() { bit<8> tmp = hdr.h.a; hdr.h.b = tmp; }
    // CHECK: unique-names-excluded.p4([[# @LINE+1]]): [--Werror=unsupported] error: tmp: a declaration is moved to the start of its parser, control or function only once UniqueNames has given it a name of its own there, which cannot be excluded here
    action a2() { bit<8> tmp = hdr.h.b; hdr.h.a = tmp; }
    table t { key = { hdr.h.a : exact; } actions = { a1; a2; NoAction; } default_action = NoAction(); }
    apply {
        t.apply();
        if (hdr.h.a == 1) {
            bit<8> v = hdr.h.b + 1;
            hdr.h.a = v;
        } else {
            // CHECK: unique-names-excluded.p4([[# @LINE+1]]): [--Werror=unsupported] error: v: a declaration is moved
            bit<16> v = (bit<16>)hdr.h.b << 2;
            hdr.h.b = v[7:0];
        }
    }
}

control D(packet_out pkt, inout headers_t hdr, in meta_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}

PNA_NIC(P(), C(), D()) main;
