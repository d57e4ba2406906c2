// REQUIRES: p4include, pna-backend
// A scalar field of a struct or header literal is the literal's component:
// read in an assignment, a condition, a select key or a parser statement, it
// is written as that component. A header component taken from a literal is
// refused, also where only its validity is asked (that stopped the compiler),
// quoting the literal as written. The literal itself stood where the target expects the name of an
// instance, and the loader refused the file that compiled.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s 2>&1 | FileCheck --allow-empty --check-prefix=QUIET %s
// QUIET-NOT: {{warning|error}}
// RUN: %veska-json-check %t/out.json
// RUN: FileCheck %s < %t/out.json
// A scalar field reached through a literal's struct or header component is
// that literal's component too.
// RUN: %qzm-pna -DNESTED -o %t/nested.json %s 2>&1 | FileCheck --allow-empty --check-prefix=QUIET %s
// RUN: %veska-json-check %t/nested.json
// RUN: FileCheck --check-prefix=NESTED %s < %t/nested.json
// So is a scalar field of an instance that a literal's component names, in
// a control and in a parser: it is the instance's field.
// RUN: %qzm-pna -DINSTANCE -o %t/instance.json %s 2>&1 | FileCheck --allow-empty --check-prefix=QUIET %s
// RUN: %veska-json-check %t/instance.json
// RUN: FileCheck --check-prefix=INSTANCE %s < %t/instance.json
// RUN: %not %qzm-pna -DHEADER -o %t/header.json %s 2>&1 | FileCheck --check-prefix=HEADER --implicit-check-not=error: %s
// RUN: test ! -e %t/header.json
// RUN: %not %qzm-pna -DVALIDITY -o %t/validity.json %s 2>&1 | FileCheck --check-prefix=VALIDITY --implicit-check-not=error: %s
// RUN: test ! -e %t/validity.json
#include <core.p4>
#include <pna.p4>
header h_t { bit<8> a; bit<8> b; }
struct headers_t { h_t h; h_t h2; }
struct metadata_t { bit<8> m; }
struct pair_t { bit<8> p; bit<8> q; }
struct hs_t { h_t h; bit<8> c; }
struct nest_t { pair_t s; bit<8> r; }
struct hsn_t { hs_t n; bit<8> d; }
parser P(packet_in pkt, out headers_t hdr, inout metadata_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.h);
        meta.m = ((pair_t){ p = hdr.h.b, q = hdr.h.a }).p;
#ifdef INSTANCE
        transition select(((hs_t){ h = hdr.h, c = 1 }).h.a) {
#else
        transition select(((pair_t){ p = hdr.h.a, q = hdr.h.b }).q) {
#endif
            1: next;
            default: accept;
        }
    }
    state next { transition accept; }
}
control C(inout headers_t hdr, inout metadata_t meta,
          in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    apply {
        hdr.h.a = ((pair_t){ p = meta.m, q = hdr.h.b }).q;
        if (((h_t){ a = hdr.h.b, b = meta.m }).b == 2) {
            hdr.h.b = ((pair_t){ p = hdr.h.isValid() ? 8w1 : 8w0, q = 3 }).q;
        }
#ifdef NESTED
        meta.m = ((nest_t){ s = { p = 1, q = ((hs_t){ h = (h_t){ a = 4, b = hdr.h.a }, c = 3 }).h.b },
                            r = 5 }).s.q;
#endif
#ifdef INSTANCE
        hdr.h2.b = ((nest_t){ s = { p = 1, q = 2 }, r = 5 }).s.q;
        hdr.h.b = ((hsn_t){ n = { h = hdr.h2, c = 3 }, d = 4 }).n.h.a;
#endif
#ifdef HEADER
        hdr.h2 = ((hs_t){ h = (h_t){ a = hdr.h.b, b = 2 }, c = 3 }).h;
// HEADER: struct-literal-field.p4([[# @LINE-1]]): [--Werror=target-error] error: ((hs_t){ h = (h_t){ a = hdr.h.b, b = 2 }, c = 3 }).h: a field of a computed value is not supported on this target
#endif
#ifdef VALIDITY
        if (((hs_t){ h = hdr.h, c = 1 }).h.isValid()) { hdr.h.a = 1; }
// VALIDITY: struct-literal-field.p4([[# @LINE-1]]): [--Werror=target-error] error: ((hs_t){ h = hdr.h, c = 1 }).h: a field of a computed value is not supported on this target
#endif
    }
}
control D(packet_out pkt, inout headers_t hdr, in metadata_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); pkt.emit(hdr.h2); }
}
PNA_NIC(P(), C(), D()) main;
// The parser: the set of meta.m from h.b, and the select on h.b.
// CHECK: "value" : ["scalars", "metadata_t.m"]
// CHECK-NEXT: },
// CHECK-NEXT: {
// CHECK-NEXT: "type" : "field",
// CHECK-NEXT: "value" : ["h", "b"]
// CHECK-NEXT: }
// CHECK-NEXT: ],
// CHECK-NEXT: "op" : "set"
// CHECK: "transition_key" : [
// CHECK-NEXT: {
// CHECK-NEXT: "type" : "field",
// CHECK-NEXT: "value" : ["h", "b"]
// The control: h.b = 3 under the condition, h.a = h.b, and the condition on
// meta.m.
// CHECK: "op" : "assign",
// CHECK-NEXT: "parameters" : [
// CHECK-NEXT: {
// CHECK-NEXT: "type" : "field",
// CHECK-NEXT: "value" : ["h", "b"]
// CHECK-NEXT: },
// CHECK-NEXT: {
// CHECK-NEXT: "type" : "hexstr",
// CHECK-NEXT: "value" : "0x03"
// CHECK: "op" : "assign",
// CHECK-NEXT: "parameters" : [
// CHECK-NEXT: {
// CHECK-NEXT: "type" : "field",
// CHECK-NEXT: "value" : ["h", "a"]
// CHECK-NEXT: },
// CHECK-NEXT: {
// CHECK-NEXT: "type" : "field",
// CHECK-NEXT: "value" : ["h", "b"]
// CHECK: "op" : "==",
// CHECK-NEXT: "left" : {
// CHECK-NEXT: "type" : "field",
// CHECK-NEXT: "value" : ["scalars", "metadata_t.m"]
// The nested field: meta.m = h.a.
// NESTED: "op" : "assign",
// NESTED: "op" : "assign",
// NESTED: "op" : "assign",
// NESTED-NEXT: "parameters" : [
// NESTED-NEXT: {
// NESTED-NEXT: "type" : "field",
// NESTED-NEXT: "value" : ["scalars", "metadata_t.m"]
// NESTED-NEXT: },
// NESTED-NEXT: {
// NESTED-NEXT: "type" : "field",
// NESTED-NEXT: "value" : ["h", "a"]
// The parser selects on h.a, and the control sets h2.b to 2, then h.b
// from h2.a.
// INSTANCE: "transition_key" : [
// INSTANCE-NEXT: {
// INSTANCE-NEXT: "type" : "field",
// INSTANCE-NEXT: "value" : ["h", "a"]
// INSTANCE: "value" : ["h2", "b"]
// INSTANCE-NEXT: },
// INSTANCE-NEXT: {
// INSTANCE-NEXT: "type" : "hexstr",
// INSTANCE-NEXT: "value" : "0x02"
// INSTANCE: "op" : "assign",
// INSTANCE-NEXT: "parameters" : [
// INSTANCE-NEXT: {
// INSTANCE-NEXT: "type" : "field",
// INSTANCE-NEXT: "value" : ["h", "b"]
// INSTANCE-NEXT: },
// INSTANCE-NEXT: {
// INSTANCE-NEXT: "type" : "field",
// INSTANCE-NEXT: "value" : ["h2", "a"]
