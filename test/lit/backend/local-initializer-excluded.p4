// REQUIRES: p4include, pna-backend
// With the front end's moving of initializers excluded, a variable of a
// parser or control keeps its initial value in its declaration, where the
// pipeline has no place for it: the back end refuses it rather than start
// the variable at zero (an initial value of zero it takes as it is). In
// full, the program compiles.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %not %qzm-pna --excludeFrontendPasses MoveInitializers -o %t/out.json %s 2>&1 \
// RUN:   | FileCheck --implicit-check-not=error: %s
// RUN: test ! -e %t/out.json
// RUN: %qzm-pna -o %t/full.json %s 2>&1 | FileCheck --allow-empty --check-prefix=FULL %s
// RUN: %veska-json-check %t/full.json
// FULL-NOT: {{.}}
// A variable of a nested struct type is refused by the mid end, which splits
// it into its fields, since the value has no field to go to there.
// RUN: %not %qzm-pna -DNESTED --excludeFrontendPasses MoveInitializers -o %t/nested.json %s 2>&1 \
// RUN:   | FileCheck --check-prefix=NESTED --implicit-check-not=error: %s
// RUN: test ! -e %t/nested.json
// RUN: %qzm-pna -DNESTED -o %t/full-nested.json %s 2>&1 | FileCheck --allow-empty --check-prefix=FULL %s
// RUN: %veska-json-check %t/full-nested.json
// NESTED-NOT: Compiler Bug
#include <core.p4>
#include <pna.p4>

header h_t { bit<8> a; bit<8> b; bit<8> c; }
struct headers_t { h_t h; }
struct meta_t { bit<8> x; }
struct pair_t { bit<8> p; bit<8> q; }
struct nested_t { pair_t s; bit<8> z; }

parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    // CHECK: local-initializer-excluded.p4([[# @LINE+1]]): [--Werror=unsupported] error: P.seen: a parser's or control's own variable is given its initial value only by MoveInitializers, which cannot be excluded here
    bit<8> seen = 7;
    state start {
        pkt.extract(hdr.h);
        transition select(hdr.h.a) { 1: one; default: done; }
    }
    state one { seen = 1; transition done; }
    state done { meta.x = seen; transition accept; }
}

control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    // CHECK: local-initializer-excluded.p4([[# @LINE+1]]): [--Werror=unsupported] error: C.v: a parser's or control's own variable is given its initial value only by MoveInitializers, which cannot be excluded here
    bit<8> v = 5;
    bit<8> none = 0;
    bool seen = false;
#ifdef NESTED
    // NESTED: local-initializer-excluded.p4([[# @LINE+1]]): [--Werror=unsupported] error: {{.*}}: the initial value of a variable of a nested struct type is moved into the body only by MoveInitializers, which cannot be excluded here
    nested_t n = { { 1, 2 }, 3 };
#endif
    action take() { v = hdr.h.a; none = 1; seen = true; }
    table t {
        key = { hdr.h.c : exact; }
        actions = { take; NoAction; }
        default_action = NoAction();
    }
    apply {
        t.apply();
        hdr.h.b = v;
        hdr.h.c = seen ? meta.x : none;
#ifdef NESTED
        hdr.h.a = n.s.q + n.z;
#endif
    }
}

control D(packet_out pkt, inout headers_t hdr, in meta_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}

PNA_NIC(P(), C(), D()) main;
