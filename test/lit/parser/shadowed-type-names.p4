// REQUIRES: p4include, pna-backend
// A name declared by an action, a table, a value set, an action parameter,
// a constructor parameter or a for-in loop variable hides a type of the same
// name within its scope, as a function parameter or a local variable does:
// it is read as that name, not as the type, and the type is back after the
// scope ends. At most the usual shadowing warnings.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna --Wdisable=shadow -o %t/out.json %s 2>&1 | FileCheck --allow-empty --check-prefix=QUIET %s
// QUIET-NOT: {{warning:|error:}}
// RUN: %veska-json-check %t/out.json
// RUN: FileCheck %s < %t/out.json
// The back end takes no loops: the loop variables are type checked alone.
// RUN: %typecheck-driver %S/Inputs/shadowed-loop-variables.p4 2>&1 | FileCheck --allow-empty --check-prefix=QUIET %s
// CHECK: "name" : "P.T",
// CHECK: "name" : "C.a",
// CHECK-NEXT: "id" :
// CHECK-NEXT: "runtime_data" : [
// CHECK-NEXT: {
// CHECK-NEXT: "name" : "T",
// CHECK: "value" : "0x07"
// CHECK: "name" : "C.Tab",
#include <core.p4>
#include <pna.p4>
typedef bit<8> T;
header Act { bit<8> f; }
header Tab { bit<8> f; }
struct S<X> { X f; }
header h_t { bit<8> a; bit<8> b; }
struct H { h_t h; }
struct M { bit<8> x; }

parser P(packet_in pkt, out H hdr, inout M m, in pna_main_parser_input_metadata_t istd) {
    value_set<bit<8>>(4) T;
    state start {
        pkt.extract(hdr.h);
        transition select(hdr.h.a) {
            T: accept;
            default: accept;
        }
    }
}

control Sub(inout bit<8> x)(bit<8> T) {
    apply { x = T; }
}

control C(inout H hdr, inout M m, in pna_main_input_metadata_t istd, inout pna_main_output_metadata_t ostd) {
    action a(bit<8> T) { hdr.h.a = T; }
    action Act() { m.x = 1; }
    action g(bit<8> S) { hdr.h.a = (S < 2) ? 8w1 : 8w0; }
    // After the actions' scopes, the names are types again.
    T t0 = 3;
    S<bit<8>> s0 = { f = 4 };
    table Tab {
        key = { hdr.h.a : exact; }
        actions = { a; Act; g; }
        default_action = Act();
    }
    Sub(7) sub;
    apply {
        Act();
        Tab.apply();
        sub.apply(hdr.h.b);
        T t1 = t0 + s0.f;
        S<T> s1 = { f = t1 };
        hdr.h.a = hdr.h.a + s1.f;
    }
}

control D(packet_out pkt, inout H hdr, in M m, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}

PNA_NIC(P(), C(), D()) main;
