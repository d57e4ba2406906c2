// REQUIRES: p4include, pna-backend
// With the mid end's flattening of select lists excluded, a struct value
// labelling a select case, or a list nested in a select or its label, stood
// in the parser as written: the back end stopped with 'mismatched
// select/label' or called the label not constant. Each is refused where
// written; in full, the program compiles.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %not %qzm-pna --excludeMidendPasses SimplifySelectList -o %t/out.json %s 2>&1 \
// RUN:   | FileCheck --implicit-check-not=error: %s
// RUN: test ! -e %t/out.json
// RUN: %qzm-pna -o %t/full.json %s 2>&1 | FileCheck --allow-empty --check-prefix=FULL %s
// RUN: %veska-json-check %t/full.json
// FULL-NOT: {{.}}
// Flat lists need no flattening.
// RUN: %qzm-pna -DFLAT --excludeMidendPasses SimplifySelectList -o %t/flat.json %s
// RUN: %veska-json-check %t/flat.json
// CHECK-NOT: Compiler Bug
#include <core.p4>
#include <pna.p4>

header h_t { bit<8> a; bit<8> b; bit<8> c; }
struct pair_t { bit<8> x; bit<8> y; }
struct headers_t { h_t h; h_t g; }
struct meta_t { bit<8> m; }

parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.h);
        transition select(hdr.h.a, hdr.h.b) {
#ifdef FLAT
            (1, 2): next;
            ((bit<8>)3, (bit<8>)(bit<4>)4): next;
#else
            // CHECK: select-list-excluded.p4([[# @LINE+1]]): [--Werror=unsupported] error: {{.*}}: a struct value or a nested list in a select is made its fields only by SimplifySelectList, which cannot be excluded here
            (pair_t){ 1, 2 }: next;
            // CHECK: select-list-excluded.p4([[# @LINE+1]]): [--Werror=unsupported] error: {{.*}}: a struct value or a nested list in a select
            (pair_t){ x = 3, y = 4 }: next;
#endif
            default: nested;
        }
    }
    state nested {
#ifdef FLAT
        transition select(hdr.h.a, hdr.h.b, hdr.h.c) {
            (5, 6, 7): next;
#else
        // CHECK: select-list-excluded.p4([[# @LINE+1]]): [--Werror=unsupported] error: {{.*}}: a struct value or a nested list in a select
        transition select({ hdr.h.a, hdr.h.b }, hdr.h.c) {
            ({ 5, 6 }, 7): next;
#endif
            default: accept;
        }
    }
    state next { pkt.extract(hdr.g); transition accept; }
}

control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    apply { }
}

control D(packet_out pkt, inout headers_t hdr, in meta_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); pkt.emit(hdr.g); }
}

PNA_NIC(P(), C(), D()) main;
