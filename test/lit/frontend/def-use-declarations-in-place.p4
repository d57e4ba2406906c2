// REQUIRES: p4include, pna-backend
// Left where they are written (MoveDeclarations left out), local variables
// are analysed as they stand: declared in a nested block, in a parser state,
// in an action's branch, after an inlined function's statements (its result
// is declared there), initialized or not, a nested struct among them. No
// write is taken for a dead one, no read warns, and the pipeline is the one
// the declarations moved to the top give.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/moved.json %s 2>&1 | FileCheck --allow-empty --check-prefix=QUIET %s
// RUN: %qzm-pna --excludeFrontendPasses MoveDeclarations -o %t/kept.json %s 2>&1 \
// RUN:   | FileCheck --allow-empty --check-prefix=QUIET %s
// RUN: %veska-json-check %t/kept.json
// RUN: diff %t/moved.json %t/kept.json
// RUN: FileCheck %s < %t/kept.json
// QUIET-NOT: {{warning|error|Bug}}
#include <core.p4>
#include <pna.p4>
header hh_t { bit<8> a; bit<8> b; }
struct H { hh_t h; hh_t v; }
struct M { bit<16> x; bit<8> y; bit<8> z; }
// Inlined into the control: its locals, and the variable that takes its
// result, are declared inside the block made for the call.
bit<16> flen(in H hdr) {
    bit<16> l2 = hdr.v.isValid() ? 16w18 : 16w14;
    if (hdr.h.isValid()) { return l2 + 1; }
    return 64;
}
parser P(packet_in pkt, out H hdr, inout M meta, in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.h);
        bit<8> k = hdr.h.a + 1;
        transition select(k) { 8w3: more; default: accept; }
    }
    state more {
        H copy;
        copy.h = hdr.h;
        pkt.extract(hdr.v);
        bit<8> t = copy.h.b;
        meta.y = t;
        transition accept;
    }
}
control C(inout H hdr, inout M meta, in pna_main_input_metadata_t istd, inout pna_main_output_metadata_t ostd) {
    action a(bit<8> p) {
        if (p == 1) { bit<8> q = p + hdr.h.a; meta.z = q; }
        else { bit<8> w; w = 3; meta.z = w; }
    }
    table t { key = { hdr.h.b : exact; } actions = { a; } }
    apply {
        if (hdr.h.isValid()) {
            bit<8> u = hdr.h.a;
            t.apply();
            hh_t tmp;
            tmp.setValid();
            tmp.a = u;
            tmp.b = meta.z;
            hdr.v = tmp;
        }
        meta.x = flen(hdr);
    }
}
control D(packet_out pkt, inout H hdr, in M meta, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); pkt.emit(hdr.v); } }
PNA_NIC(P(), C(), D()) main;
// The statements feeding the variables declared in place stay.
// CHECK-DAG: "source_fragment" : "return l2 + 1"
// CHECK-DAG: "source_fragment" : "return 64"
// CHECK-DAG: "source_fragment" : "meta.x ="
// CHECK-DAG: "source_fragment" : "tmp.a = u"
