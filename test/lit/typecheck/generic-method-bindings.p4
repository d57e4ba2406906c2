// REQUIRES: p4include
// Calls of generic extern methods without type arguments: each call gets
// its own copy of the method's type variables, bound from its arguments
// (shared variables, several variables, an untyped literal converted to the
// bound type, an absent optional argument, a variable inside a tuple), and
// the bound types become the call's type arguments. Mismatches name the
// variable and what it is bound to. The back end knows no such extern.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %not %qzm-pna --top4 BindTypeVariables --dump %t %s -o %t/out.json 2>&1 | FileCheck --check-prefix=BACKEND --implicit-check-not=type-error %s
// RUN: cat %t/generic-method-bindings-*FrontEnd_*_BindTypeVariables.p4 | FileCheck %s
// RUN: %not %qzm-pna -DBAD %s -o %t/bad.json 2>&1 | FileCheck --check-prefix=BAD %s
#include <core.p4>
#include <pna.p4>

header eth_t { bit<48> dst; bit<48> src; bit<16> type; }
header tag_t { bit<8> v; }
struct headers_t { eth_t eth; tag_t tag; }
struct meta_t { bit<16> v; bit<8> w; }
extern Probe {
    Probe();
    T same<T>(in T v);
    void both<T>(in T a, in T b);
    void fill<T, U>(out T t, in U u);
    void opt<T>(@optional in T v);
    bit<8> width<T>(in T v, in bit<8> k);
    void pairs<T>(in tuple<T, bit<8>> t);
}

parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    // CHECK: pkt.extract<eth_t>(hdr.eth);
    // CHECK-NEXT: pkt.extract<tag_t>(hdr.tag);
    state start { pkt.extract(hdr.eth); pkt.extract(hdr.tag); transition accept; }
}
control C(inout headers_t hdr, inout meta_t meta,
          in pna_main_input_metadata_t istd, inout pna_main_output_metadata_t ostd) {
    Probe() p;
    apply {
        // CHECK: meta.v = p.same<bit<16>>(meta.v);
        // CHECK-NEXT: hdr.tag.v = p.same<bit<8>>(hdr.tag.v);
        // CHECK-NEXT: p.pairs<bit<16>>({ meta.v, meta.w });
        // CHECK-NEXT: p.both<bit<16>>(meta.v, (bit<16>)3);
        // CHECK-NEXT: p.both<bit<8>>((bit<8>)5, meta.w);
        // CHECK-NEXT: p.fill<bit<8>, eth_t>(meta.w, hdr.eth);
        // CHECK-NEXT: p.opt<_>();
        // CHECK-NEXT: p.opt<bit<16>>(meta.v);
        // CHECK-NEXT: meta.w = p.width<eth_t>(hdr.eth, (bit<8>)2);
        // CHECK-NEXT: meta.w = p.width<tag_t>(hdr.tag, meta.w);
        // BACKEND: error: p.same(meta.v): not supported
        meta.v = p.same(meta.v);
        hdr.tag.v = p.same(hdr.tag.v);
        p.pairs({meta.v, meta.w});
        p.both(meta.v, 3);
        p.both(5, meta.w);
        p.fill(meta.w, hdr.eth);
        p.opt();
        p.opt(meta.v);
        meta.w = p.width(hdr.eth, 2);
        meta.w = p.width<tag_t>(hdr.tag, meta.w);
#ifdef BAD
        p.both(meta.v, meta.w);
// BAD: generic-method-bindings.p4([[# @LINE-1]]): [--Werror=type-error] error: 'p.both(meta.v, meta.w)'
// BAD: Cannot cast implicitly type 'bit<16>' to type 'bit<8>'
// BAD: Type of argument 'meta.v' (bit<16>) does not match type of parameter 'a' (T)
// BAD: Where 'T' is bound to 'bit<8>'
// BAD: Function type 'both' does not match invocation type '<Method call>'
        meta.w = p.same(meta.v);
// BAD: generic-method-bindings.p4([[# @LINE-1]]): [--Werror=type-error] error: 'meta.w = p.same(meta.v)'
// BAD: Source expression 'p.same(meta.v)' produces a result of type 'bit<16>' which cannot be assigned to a left-value with type 'bit<8>'
        p.fill(3, meta.v);
// BAD: generic-method-bindings.p4([[# @LINE-1]]): [--Werror=type-error] error: 'p.fill(3, meta.v)'
// BAD: Read-only value used for out/inout parameter 't'
#endif
    }
}
control D(packet_out pkt, inout headers_t hdr, in meta_t meta, in pna_main_output_metadata_t ostd) {
    // CHECK: pkt.emit<eth_t>(hdr.eth);
    // CHECK-NEXT: pkt.emit<tag_t>(hdr.tag);
    // CHECK-NEXT: pkt.emit<headers_t>(hdr);
    apply { pkt.emit(hdr.eth); pkt.emit(hdr.tag); pkt.emit(hdr); }
}
PNA_NIC(P(), C(), D()) main;
