// REQUIRES: p4include
// A struct initializer without a type name has no type that can be written
// as a type argument: passed where a generic parameter takes its type
// (add_entry's action parameters, a generic extern function, an extern
// constructor), it is a type error at the initializer. Given its struct type
// by a cast, it compiles.
// RUN: %not %qzm-pna -DUNTYPED %s 2>&1 | FileCheck --check-prefix=UNTYPED --implicit-check-not=error: %s
// UNTYPED: struct-initializer-type-argument.p4(46): [--Werror=type-error] error: { a = 8w1 }: a struct initializer without a type name gives no type for type variable T; give the initializer its struct type, as in (S) { ... }
// UNTYPED: struct-initializer-type-argument.p4(51): [--Werror=type-error] error: { slot = slot }: a struct initializer without a type name gives no type for type variable T; give the initializer its struct type, as in (S) { ... }
// UNTYPED: pna.p4({{[0-9]+}})
// UNTYPED-NEXT: extern AddEntryErrorStatus_t add_entry<T>(
// UNTYPED: struct-initializer-type-argument.p4(52): [--Werror=type-error] error: { slot = 2 }: a struct initializer
// UNTYPED: struct-initializer-type-argument.p4(53): [--Werror=type-error] error: { a = slot }: a struct initializer
// With dots (`{ a = 1, ... }`) it has none either, and the same error.
// RUN: %not %qzm-pna -DUNTYPED -DDOTS %s 2>&1 | FileCheck --check-prefix=DOTS --implicit-check-not=error: %s
// DOTS-NOT: Compiler Bug
// DOTS: struct-initializer-type-argument.p4(46): [--Werror=type-error] error: { a = 8w1, ... = ... }: a struct initializer without a type name gives no type for type variable T; give the initializer its struct type, as in (S) { ... }
// DOTS: struct-initializer-type-argument.p4(51): [--Werror=type-error] error: { slot = slot, ... = ... }: a struct initializer without a type name gives no type for type variable T; give the initializer its struct type, as in (S) { ... }
// DOTS: struct-initializer-type-argument.p4(52): [--Werror=type-error] error: { slot = 2, ... = ... }: a struct initializer
// DOTS: struct-initializer-type-argument.p4(53): [--Werror=type-error] error: { a = slot, ... = ... }: a struct initializer
// RUN: %qzm-pna %s
#ifdef DOTS
#define REST , ...
#else
#define REST
#endif
#include <core.p4>
#include <pna.p4>

header eth_t { bit<48> dst; bit<48> src; bit<16> type; }
struct headers_t { eth_t eth; }
struct meta_t { bit<8> m; }
struct params_t { bit<8> slot; }
struct one_t { bit<8> a; }
extern void observe<T>(in T value);
extern Keeper<T> { Keeper(T initial); }

parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.eth); transition accept; }
}
control C(inout headers_t hdr, inout meta_t meta,
          in pna_main_input_metadata_t istd, inout pna_main_output_metadata_t ostd) {
    action hit(bit<8> slot) { meta.m = slot; }
#ifdef UNTYPED
    Keeper({ a = 8w1 REST }) keeper;
#endif
    action miss() {
        bit<8> slot = meta.m;
#ifdef UNTYPED
        add_entry("hit", { slot = slot REST }, (ExpireTimeProfileId_t) 1);
        add_entry("hit", { slot = 2 REST }, (ExpireTimeProfileId_t) 1);
        observe({ a = slot REST });
#else
        add_entry("hit", (params_t) { slot = slot }, (ExpireTimeProfileId_t) 1);
#endif
    }
    table t {
        key = { hdr.eth.dst : exact; }
        actions = { @tableonly hit; @defaultonly miss; }
        const default_action = miss;
    }
    apply { t.apply(); }
}
control D(packet_out pkt, inout headers_t hdr, in meta_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.eth); }
}
PNA_NIC(P(), C(), D()) main;
