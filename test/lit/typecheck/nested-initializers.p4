// REQUIRES: p4include, pna-backend
// Lists nested in lists and structs take the types of the tuple and struct
// components they initialise at every depth, alike siblings too: each
// literal gets its width where it stands, and the whole program compiles.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna --top4 FrontEnd_.*TypeInference --dump %t -o %t/out.json %s 2> %t/err.txt
// RUN: FileCheck %s --input-file %t/nested-initializers-0001-FrontEnd_*_TypeInference.p4
// RUN: test -s %t/out.json
// A nested element whose type does not fit, beside and below elements that
// do, is reported at that element with status 1.
// RUN: %not %qzm-pna -DBAD=1 -o %t/bad.json %s 2>&1 | FileCheck --check-prefix=BAD "--implicit-check-not=] error:" %s
// RUN: test ! -e %t/bad.json
#include <core.p4>
#include <pna.p4>

enum bit<8> E_t { A = 1, B = 2 }
struct in_t { bit<4> x; tuple<bit<8>, bool> t; }
struct out_t { in_t i; bit<16> y; }

// CHECK: const tuple<tuple<bit<8>, tuple<bit<8>>>, tuple<bit<8>, tuple<bit<8>>>> k = { { 8w1, { 8w2 } }, { 8w3, { 8w4 } } };
const tuple<tuple<bit<8>, tuple<bit<8>>>, tuple<bit<8>, tuple<bit<8>>>> k = {{1, {2}}, {3, {4}}};
// CHECK: const tuple<out_t, out_t> ss = { (out_t){i = (in_t){x = 4w1,t = { 8w2, false }},y = 16w3}, (out_t){i = (in_t){x = 4w4,t = { 8w5, true }},y = 16w6} };
const tuple<out_t, out_t> ss = { { { 1, {2, false} }, 3 }, { { 4, {5, true} }, 6 } };
// CHECK: const tuple<tuple<E_t>, tuple<bit<8>>> e = { { E_t.A }, { 8w7 } };
const tuple<tuple<E_t>, tuple<bit<8>>> e = { { E_t.A }, { 7 } };
#ifdef BAD
// BAD: nested-initializers.p4([[# @LINE+6]]): [--Werror=type-error] error: '{ { 8w1, 8w2 }, { 8w1, { { 8w2 } } } }'
// BAD: Cannot cast implicitly type 'bit<8>' to type 'E_t'
// BAD: nested-initializers.p4([[# @LINE+4]]): Source expression '{ 8w1, { { 8w2 } } }' produces a result of type 'tuple<bit<8>, tuple<tuple<bit<8>>>>' which cannot be assigned to a left-value with type 'tuple<bit<8>, tuple<tuple<E_t>>>'
// BAD-NEXT: {{^}}      { { 1, 2 }, { 1, { { 2 } } } };
// BAD-NEXT: {{^}}                  ^^^^^^^^^^^^^^^^{{$}}
const tuple<tuple<bit<8>, bit<8>>, tuple<bit<8>, tuple<tuple<E_t>>>> d =
    { { 1, 2 }, { 1, { { 2 } } } };
#endif

struct headers_t { }
struct meta_t { bit<8> m; }
parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) { state start { transition accept; } }
control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    tuple<tuple<bit<8>, bit<8>>, tuple<bit<8>, bit<8>>> v;
    apply {
        // CHECK: v = { { meta.m, 8w1 }, { 8w2, meta.m } };
        v = { { meta.m, 1 }, { 2, meta.m } };
        // CHECK: v = { v[1], { v[0][1], 8w3 } };
        v = { v[1], { v[0][1], 3 } };
        meta.m = v[0][0] + v[1][1] + k[1][1][0] + ss[1].i.t[0] + e[1][0];
    }
}
control D(packet_out pkt, inout headers_t hdr, in meta_t meta,
          in pna_main_output_metadata_t ostd) { apply { } }
PNA_NIC(P(), C(), D()) main;
