// REQUIRES: p4include
// An extern instance declared without type arguments takes them from its
// constructor; an argument of its methods is converted to that type by the
// first type check already (a struct initializer without a type name gets
// the struct's name, an untyped literal a cast to the type), as if the
// instance had been declared with them. The later checks then find nothing
// to change, and the struct case ends at the back end, which takes neither
// a struct value as an argument of a method of an unknown extern nor a
// struct parameter of its constructor. The implementations of abstract
// methods are checked at those type arguments too: one of the inferred type
// is accepted, one of another type refused. A type argument the back end
// refuses is reported at the instance, as the type has no text of its own.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %not %qzm-pna --top4 BindTypeVariables --dump %t %s -o %t/struct.json 2>&1 | FileCheck --check-prefix=CALLS --implicit-check-not=error: --implicit-check-not=Bug %s
// RUN: %not %qzm-pna -DNO_CALLS %s -o %t/instance.json 2>&1 | FileCheck --check-prefix=STRUCT --implicit-check-not=error: --implicit-check-not=Bug %s
// RUN: cat %t/inferred-instance-arguments-*FrontEnd_*_BindTypeVariables.p4 | FileCheck %s
// RUN: %qzm-pna -DSCALAR_ONLY %s -o %t/scalar.json
// RUN: test -s %t/scalar.json
// RUN: %not %qzm-pna -DSCALAR_ONLY -DWRONG %s -o %t/wrong.json 2>&1 | FileCheck --check-prefix=WRONG --implicit-check-not=error: %s
// RUN: %not %qzm-pna -DSCALAR_ONLY -DBOOL %s -o %t/bool.json 2>&1 | FileCheck --check-prefix=BOOL --implicit-check-not=error: %s
#include <core.p4>
#include <pna.p4>

header eth_t { bit<48> dst; bit<48> src; bit<16> type; }
struct headers_t { eth_t eth; }
struct meta_t { bit<16> v; }
// STRUCT: inferred-instance-arguments.p4([[# @LINE+1]]): [--Werror=Target model error] error: struct one_t: parameter type not unsupported
struct one_t { bit<16> a; }
extern Keeper<T> {
    Keeper(T init);
    void put(in T v);
    void put2(in bit<8> x, in T v);
}
extern Hook<T> {
    Hook(T init);
    abstract T next(in T v);
}

parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.eth); transition accept; }
}
control C(inout headers_t hdr, inout meta_t meta,
          in pna_main_input_metadata_t istd, inout pna_main_output_metadata_t ostd) {
    Keeper((bit<16>) 1) scalar;
    // CHECK: Keeper<bit<16>>(16w1) scalar;
    Hook(8w3) hook = { bit<8> next(in bit<8> v) { return v + 1; } };
    // CHECK: Hook<bit<8>>(8w3) hook = {
#ifdef WRONG
    // WRONG: inferred-instance-arguments.p4([[# @LINE+5]]): [--Werror=type-error] error: 'wrong'
    // WRONG: ---- Actual error:
    // WRONG-NEXT: Cannot unify type 'bit<16>' with type 'bit<8>'
    // WRONG: inferred-instance-arguments.p4([[# @LINE+2]]): Method 'next' does not have the expected type 'next'
    // WRONG-NEXT: Hook(8w3) wrong = { bit<16> next(in bit<16> v) { return v; } };
    Hook(8w3) wrong = { bit<16> next(in bit<16> v) { return v; } };
#endif
#ifdef BOOL
    // BOOL: inferred-instance-arguments.p4([[# @LINE+1]]): [--Werror=Target model error] error: bool: parameter type not unsupported
    Keeper(true) flag;
#endif
#ifndef SCALAR_ONLY
    Keeper((one_t){ a = 1 }) k;
    // CHECK: Keeper<one_t>((one_t){a = 16w1}) k;
#endif
    apply {
        scalar.put(3);
        // CHECK: scalar.put((bit<16>)3);
        scalar.put2(x = 1, v = 4);
        // CHECK: scalar.put2(x = (bit<8>)1, v = (bit<16>)4);
        scalar.put(hdr.eth.type);
        // CHECK: scalar.put(hdr.eth.type);
#if !defined(SCALAR_ONLY) && !defined(NO_CALLS)
        // CALLS: inferred-instance-arguments.p4([[# @LINE+1]]): [--Werror=unsupported] error: { a = hdr.eth.type }: a list or a struct value written in the call cannot be passed to k.put on this target
        k.put({ a = hdr.eth.type });
        // CHECK: k.put((one_t){a = hdr.eth.type});
        // CALLS: inferred-instance-arguments.p4([[# @LINE+1]]): [--Werror=unsupported] error: { a = 7 }: a list
        k.put({ a = 7 });
        // CHECK: k.put((one_t){a = (bit<16>)7});
        // CALLS: inferred-instance-arguments.p4([[# @LINE+1]]): [--Werror=unsupported] error: { a = meta.v }: a list
        k.put2(2, { a = meta.v });
        // CHECK: k.put2((bit<8>)2, (one_t){a = meta.v});
#endif
    }
}
control D(packet_out pkt, inout headers_t hdr, in meta_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.eth); }
}
PNA_NIC(P(), C(), D()) main;
