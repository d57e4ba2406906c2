// REQUIRES: p4include, pna-backend
// An extern object constructed in place as a constructor argument has the
// type its type arguments make, as a named instance has: given to a
// parameter of another specialization of the extern, it is refused at the
// argument, whether the block is a control, a parser or a package, and
// whether the call is nested, names a typedef or is a parameter's default
// value. The same objects with the right type arguments, written or
// inferred from the constructor's arguments, compile.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %not %qzm-pna -DNAMED %s 2>&1 | FileCheck --check-prefix=NAMED --implicit-check-not='] error:' %s
// RUN: %not %qzm-pna -DCONTROL %s 2>&1 | FileCheck --check-prefix=CONTROL --implicit-check-not='] error:' %s
// RUN: %not %qzm-pna -DTWICE %s 2>&1 | FileCheck --check-prefix=TWICE --implicit-check-not='] error:' %s
// RUN: %not %qzm-pna -DPARSER %s 2>&1 | FileCheck --check-prefix=PARSER --implicit-check-not='] error:' %s
// RUN: %not %qzm-pna -DPACKAGE %s 2>&1 | FileCheck --check-prefix=PACKAGE --implicit-check-not='] error:' %s
// RUN: %not %qzm-pna -DNESTED %s 2>&1 | FileCheck --check-prefix=NESTED --implicit-check-not='] error:' %s
// RUN: %not %qzm-pna -DDEFAULT %s 2>&1 | FileCheck --check-prefix=DEFAULT --implicit-check-not='] error:' %s
// RUN: %not %qzm-pna -DTYPEDEF %s 2>&1 | FileCheck --check-prefix=TYPEDEF --implicit-check-not='] error:' %s
// RUN: %not %qzm-pna -DINFERRED %s 2>&1 | FileCheck --check-prefix=INFERRED --implicit-check-not='] error:' %s
// RUN: %qzm-pna -DOK -o %t/ok.json --p4runtime-files %t/ok.txtpb %s 2>&1 | FileCheck --allow-empty --check-prefix=QUIET %s
// RUN: %veska-json-check %t/ok.json
// RUN: FileCheck --check-prefix=INFO --input-file %t/ok.txtpb %s
// QUIET-NOT: {{.}}
#include <core.p4>
#include <pna.p4>
header h_t { bit<8> a; bit<8> b; bit<16> c; }
struct headers_t { h_t h; }
struct metadata_t { }
struct d_t { bit<8> a; }
parser P(packet_in pkt, out headers_t hdr, inout metadata_t meta, in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; } }
control D(packet_out pkt, inout headers_t hdr, in metadata_t meta, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); } }
#define CTL_PARAMS inout headers_t hdr, inout metadata_t meta, in pna_main_input_metadata_t istd, inout pna_main_output_metadata_t ostd

#ifndef OK
extern E<T> { E(); void f(in T x); }
extern V<T> { V(T init); void f(in T x); }
control I<T>(inout T v)(E<T> e) { apply { e.f(v); } }
control J<T>(inout T v)(V<T> e) { apply { e.f(v); } }
#endif

#if defined(NAMED)
// The refusal of a named instance, which the others match.
control C(CTL_PARAMS) {
    E<bit<16>>() x;
// NAMED: [[#@LINE+3]]): [--Werror=type-error] error: 'i'
// NAMED: Cannot cast implicitly type 'bit<16>' to type 'bit<8>'
// NAMED: [[#@LINE+1]]): Type of argument '{{.*}}' (E<...>) does not match type of parameter 'e' (E<...>)
    I<bit<8>>(x) i;
    apply { i.apply(hdr.h.a); } }
PNA_NIC(P(), C(), D()) main;
#elif defined(CONTROL) || defined(TWICE)
control C(CTL_PARAMS) {
// CONTROL: [[#@LINE+6]]): [--Werror=type-error] error: 'i'
// CONTROL: Cannot cast implicitly type 'bit<16>' to type 'bit<8>'
// CONTROL: [[#@LINE+4]]): Type of argument '{{.*}}' (E<...>) does not match type of parameter 'e' (E<...>)
// TWICE: [[#@LINE+3]]): [--Werror=type-error] error: 'i'
// TWICE: Cannot cast implicitly type 'bit<16>' to type 'bit<8>'
// TWICE: [[#@LINE+1]]): Type of argument '{{.*}}' (E<...>) does not match type of parameter 'e' (E<...>)
    I<bit<8>>(E<bit<16>>()) i;
#ifdef TWICE
    apply { i.apply(hdr.h.a); i.apply(hdr.h.b); } }
#else
    apply { i.apply(hdr.h.a); } }
#endif
PNA_NIC(P(), C(), D()) main;
#elif defined(PARSER)
parser Sub<T>(inout T v)(E<T> e) { state start { e.f(v); transition accept; } }
parser P2(packet_in pkt, out headers_t hdr, inout metadata_t meta, in pna_main_parser_input_metadata_t istd) {
// PARSER: [[#@LINE+3]]): [--Werror=type-error] error: 's'
// PARSER: Cannot cast implicitly type 'bit<16>' to type 'bit<8>'
// PARSER: [[#@LINE+1]]): Type of argument '{{.*}}' (E<...>) does not match type of parameter 'e' (E<...>)
    Sub<bit<8>>(E<bit<16>>()) s;
    state start { pkt.extract(hdr.h); s.apply(hdr.h.a); transition accept; } }
control C(CTL_PARAMS) { apply { } }
PNA_NIC(P2(), C(), D()) main;
#elif defined(PACKAGE)
package Pk(E<bit<8>> e);
// PACKAGE: [[#@LINE+3]]): [--Werror=type-error] error: 'pk'
// PACKAGE: Cannot cast implicitly type 'bit<16>' to type 'bit<8>'
// PACKAGE: [[#@LINE+1]]): Type of argument '{{.*}}' (E<...>) does not match type of parameter 'e' (E<...>)
Pk(E<bit<16>>()) pk;
control C(CTL_PARAMS) { apply { } }
PNA_NIC(P(), C(), D()) main;
#elif defined(NESTED)
control K<T>(inout T v)(I<T> c) { apply { c.apply(v); } }
control C(CTL_PARAMS) {
// NESTED: [[#@LINE+3]]): [--Werror=type-error] error: 'I<bit<8>>'
// NESTED: Cannot cast implicitly type 'bit<16>' to type 'bit<8>'
// NESTED: [[#@LINE+1]]): Type of argument '{{.*}}' (E<...>) does not match type of parameter 'e' (E<...>)
    K<bit<8>>(I<bit<8>>(E<bit<16>>())) k;
    apply { k.apply(hdr.h.a); } }
PNA_NIC(P(), C(), D()) main;
#elif defined(DEFAULT)
// DEFAULT: [[#@LINE+5]]): [--Werror=type-error] error: 'l'
// DEFAULT: Cannot cast implicitly type 'bit<16>' to type 'bit<8>'
// DEFAULT: [[#@LINE+1]]): Type of argument 'e = E<bit<16>>' (E<...>) does not match type of parameter 'e' (E<...>)
control L(inout bit<8> v)(E<bit<8>> e = E<bit<16>>()) { apply { e.f(v); } }
control C(CTL_PARAMS) {
    L() l;
    apply { l.apply(hdr.h.a); } }
PNA_NIC(P(), C(), D()) main;
#elif defined(TYPEDEF)
typedef E<bit<16>> E16;
control C(CTL_PARAMS) {
// TYPEDEF: [[#@LINE+3]]): [--Werror=type-error] error: 'i'
// TYPEDEF: Cannot cast implicitly type 'bit<16>' to type 'bit<8>'
// TYPEDEF: [[#@LINE+1]]): Type of argument '{{.*}}' (E<...>) does not match type of parameter 'e' (E<...>)
    I<bit<8>>(E16()) i;
    apply { i.apply(hdr.h.a); } }
PNA_NIC(P(), C(), D()) main;
#elif defined(INFERRED)
control C(CTL_PARAMS) {
// INFERRED: [[#@LINE+3]]): [--Werror=type-error] error: 'j'
// INFERRED: Cannot cast implicitly type 'bit<16>' to type 'bit<8>'
// INFERRED: [[#@LINE+1]]): Type of argument '{{.*}}' (V<...>) does not match type of parameter 'e' (V<...>)
    J<bit<8>>(V(16w0)) j;
    apply { j.apply(hdr.h.a); } }
PNA_NIC(P(), C(), D()) main;
#else
control StatsT(inout headers_t hdr);
control Stats(inout headers_t hdr)(Counter<bit<32>, bit<8>> c, Register<bit<16>, bit<8>> r,
                                   Hash<bit<16>> h, Meter<bit<8>> m, Digest<d_t> dg) {
    apply {
        c.count(hdr.h.a);
        r.write(hdr.h.a, h.get_hash(hdr.h.b));
        if (m.execute(hdr.h.b) == PNA_MeterColor_t.RED) dg.pack({ a = hdr.h.a });
    } }
control Sel(inout headers_t hdr)(ActionSelector s) {
    action set(bit<8> b) { hdr.h.b = b; }
    table t { key = { hdr.h.a : exact; hdr.h.c : selector; } actions = { set; }
              pna_implementation = s; }
    apply { t.apply(); } }
control Rnd(inout headers_t hdr)(Random<bit<8>> r) { apply { hdr.h.a = r.read(); } }
control Twice(inout headers_t hdr)(Counter<bit<32>, bit<8>> c) { apply { c.count(hdr.h.b); } }
control Wrap(inout headers_t hdr)(StatsT s) { apply { s.apply(hdr); } }
control C(CTL_PARAMS)(Register<bit<8>, bit<8>> top) {
    Stats(Counter<bit<32>, bit<8>>(16, PNA_CounterType_t.PACKETS), Register<bit<16>, bit<8>>(16),
          Hash<bit<16>>(PNA_HashAlgorithm_t.CRC16), Meter<bit<8>>(16, PNA_MeterType_t.PACKETS),
          Digest<d_t>()) stats;
    // Type arguments inferred from the constructor's arguments.
    Rnd(Random(8w1, 8w7)) rnd;
    Wrap(Stats(Counter<bit<32>, bit<8>>(4, PNA_CounterType_t.PACKETS), Register<bit<16>, bit<8>>(4),
               Hash<bit<16>>(PNA_HashAlgorithm_t.CRC16), Meter<bit<8>>(4, PNA_MeterType_t.PACKETS),
               Digest<d_t>())) wrapped;
    Sel(ActionSelector(PNA_HashAlgorithm_t.CRC32, 64, 8)) sel;
    Twice(Counter<bit<32>, bit<8>>(2, PNA_CounterType_t.PACKETS)) twice;
    apply {
        stats.apply(hdr); wrapped.apply(hdr); sel.apply(hdr); rnd.apply(hdr);
        twice.apply(hdr); twice.apply(hdr);
        top.write(0, hdr.h.a);
    } }
PNA_NIC(P(), C(Register<bit<8>, bit<8>>(4)), D()) main;
// INFO-DAG: name: "C.stats.c"
// INFO-DAG: name: "C.wrapped.s.c"
// INFO-DAG: name: "C.twice.c"
// INFO-DAG: name: "C.sel.s"
#endif
