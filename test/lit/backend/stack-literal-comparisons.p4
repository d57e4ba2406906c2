// REQUIRES: p4include, pna-backend
// Stacks written out in place: compared with a stack, each element of the
// literal is compared with the stack's (a literal header is valid, {#} is
// not); the validity of an element at a constant index is known. Both
// stopped the compiler. Indexed at run time, the literal is refused once.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s 2>&1 | FileCheck --allow-empty --check-prefix=QUIET %s
// QUIET-NOT: {{warning|error|Bug}}
// RUN: %veska-json-check %t/out.json
// RUN: python3 %S/Inputs/print-conditions.py %t/out.json | FileCheck %s
// RUN: python3 %S/Inputs/print-ops.py %t/out.json | FileCheck --check-prefix=OPS %s
// RUN: %not %qzm-pna -DRUNTIME -o %t/runtime.json %s 2>&1 | FileCheck --check-prefix=RUNTIME --implicit-check-not=error: --implicit-check-not=Bug %s
// RUN: test ! -e %t/runtime.json
#include <core.p4>
#include <pna.p4>
header h_t { bit<8> a; }
struct headers_t { h_t[2] s; h_t h; h_t o; }
struct metadata_t { }
parser P(packet_in pkt, out headers_t hdr, inout metadata_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.s.next); pkt.extract(hdr.s.next); pkt.extract(hdr.h); transition accept; }
}
control C(inout headers_t hdr, inout metadata_t meta,
          in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    apply {
        hdr.o.setValid();
        if (hdr.s == (h_t[2]){ hdr.h, (h_t){#} }) { hdr.o.a = 1; }
// CHECK: (((not s[0].$valid$ and not h.$valid$) or ((s[0].$valid$ and h.$valid$) and (s[0].a == h.a))) and ((not s[1].$valid$ and not [[INV:[a-z_0-9]+]].$valid$) or ((s[1].$valid$ and [[INV]].$valid$) and (s[1].a == [[INV]].a)))) ? tbl_stackliteralcomparisons[[# @LINE-1]] :
        if ((h_t[2]){ { 8w3 }, hdr.h } != hdr.s) { hdr.o.a = 2; }
// CHECK: ((s[0].$valid$ and (0x03 == s[0].a)) and ((not h.$valid$ and not s[1].$valid$) or ((h.$valid$ and s[1].$valid$) and (h.a == s[1].a)))) ? {{.*}} : tbl_stackliteralcomparisons[[# @LINE-1]]{{$}}
        if (((h_t[2]){ hdr.h, (h_t){#} })[1].isValid()) { hdr.o.a = 7; }
        if (((h_t[2]){ hdr.h, (h_t){ a = 5 } })[1].isValid()) { hdr.o.a = hdr.o.a + 8; }
// CHECK-NOT: node_
// OPS-NOT: 0x07
// OPS: A assign {{\[}}['o', 'a'], '?']
// OPS-NOT: 0x07
#ifdef RUNTIME
        if (((h_t[2]){ hdr.h, (h_t){#} })[hdr.h.a].isValid()) { hdr.o.a = 3; }
// RUNTIME: stack-literal-comparisons.p4([[# @LINE-1]]): [--Werror=target-error] error: { hdr.h, (h_t){#} }: a header stack written out as a value is not supported on this target
#endif
    }
}
control D(packet_out pkt, inout headers_t hdr, in metadata_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.o); }
}
PNA_NIC(P(), C(), D()) main;
