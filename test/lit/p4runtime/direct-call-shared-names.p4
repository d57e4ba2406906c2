// REQUIRES: p4include, pna-backend
// Two direct calls of one control or parser give their instances one name,
// so the copies of what the callee declares share control-plane names: the
// clash is reported at the two calls, which the program has to change, in
// the NIC JSON and in the P4Info alike. A global name (one beginning with
// ".") is shared by the copies of any two instances, however named: the
// clash is reported at the two instances and at the declaration.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %not %qzm-pna -o %t/out.json %s 2>&1 | FileCheck --check-prefix=TABLE --implicit-check-not=error: %s
// RUN: %not %qzm-pna --p4runtime-files %t/p4info.txtpb %s 2>&1 | FileCheck --check-prefixes=TABLE,INFO --implicit-check-not=error: %s
// RUN: %not %qzm-pna -DREGISTER -o %t/out.json --p4runtime-files %t/p4info.txtpb %s 2>&1 | FileCheck --check-prefixes=REGISTER,INFO --implicit-check-not=error: %s
// RUN: %not %qzm-pna -DACTION --p4runtime-files %t/p4info.txtpb %s 2>&1 | FileCheck --check-prefix=ACTION --implicit-check-not=error: %s
// RUN: %not %qzm-pna -DVALUESET -o %t/out.json %s 2>&1 | FileCheck --check-prefix=VALUESET --implicit-check-not=error: %s
// RUN: %not %qzm-pna -DGLOBAL -o %t/out.json %s 2>&1 | FileCheck --check-prefix=GLOBAL --implicit-check-not=error: %s
// RUN: %not %qzm-pna -DGLOBAL --p4runtime-files %t/p4info.txtpb %s 2>&1 | FileCheck --check-prefix=GACTION --implicit-check-not=error: %s
// RUN: %not %qzm-pna -DGLOBAL -DNO_ACTION --p4runtime-files %t/p4info.txtpb %s 2>&1 | FileCheck --check-prefixes=GLOBAL,GCOUNTER --implicit-check-not=error: %s
// TABLE: direct-call-shared-names.p4([[#CALLS:@LINE+58]]): [--Werror=duplicate] error: 'Inner.apply(hdr.h.b)': the table copied for this instance and for 'Inner.apply(hdr.h.a)' is named C.Inner.t in both: instances under one name (a direct call names its instance after the control or parser it calls) give their copies one control-plane name
// TABLE-NEXT: {{.*}} Inner.apply(hdr.h.a); Inner.apply(hdr.h.b); }
// TABLE-NEXT: {{^ +}}^^^^^^^^^^^^^^^^^^^^
// TABLE-NEXT: direct-call-shared-names.p4([[#CALLS]])
// REGISTER: direct-call-shared-names.p4([[#@LINE+54]]): [--Werror=duplicate] error: 'Inner.apply(hdr.h.b)': the register copied for this instance and for 'Inner.apply(hdr.h.a)' is named C.Inner.r in both
// ACTION: direct-call-shared-names.p4([[#@LINE+53]]): [--Werror=duplicate] error: 'Inner.apply(hdr.h.b)': the action copied for this instance and for 'Inner.apply(hdr.h.a)' is named C.Inner.a in both
// INFO: error: Found 1 duplicate name(s) in the P4Info
// VALUESET: direct-call-shared-names.p4([[#@LINE+12]]): [--Werror=duplicate] error: 'Sp.apply(pkt, hdr)': the value set copied for this instance and for 'Sp.apply(pkt, hdr)' is named P.Sp.vs in both
#include <core.p4>
#include <pna.p4>
header h_t { bit<8> a; bit<8> b; bit<16> c; }
struct headers_t { h_t h; }
struct metadata_t { }
parser Sp(packet_in pkt, inout headers_t hdr) {
    value_set<bit<8>>(4) vs;
    state start { transition select(hdr.h.b) { vs: accept; default: accept; } }
}
parser P(packet_in pkt, out headers_t hdr, inout metadata_t meta, in pna_main_parser_input_metadata_t istd) {
#ifdef VALUESET
    state start { pkt.extract(hdr.h); Sp.apply(pkt, hdr); Sp.apply(pkt, hdr); transition accept; }
#else
    state start { pkt.extract(hdr.h); transition accept; }
#endif
}
control D(packet_out pkt, inout headers_t hdr, in metadata_t meta, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); } }
control Inner(inout bit<8> x) {
#if defined(REGISTER)
    Register<bit<8>, bit<8>>(4) r;
    apply { r.write(0, x); }
#elif defined(ACTION)
    action a() { x = 1; }
    apply { a(); }
#else
    table t { key = { x : exact; } actions = { NoAction; } }
    apply { t.apply(); }
#endif
}
control Global(inout bit<8> x) {
    @name(".T") table t { key = { x : exact; } actions = { NoAction; } }
    @name(".cnt") Counter<bit<32>, bit<8>>(4, PNA_CounterType_t.PACKETS) c;
#ifndef NO_ACTION
    @name(".g") action g() { x = 1; }
#endif
    apply {
        t.apply();
        c.count(x);
#ifndef NO_ACTION
        g();
#endif
    }
}
control C(inout headers_t hdr, inout metadata_t meta, in pna_main_input_metadata_t istd, inout pna_main_output_metadata_t ostd) {
#ifdef GLOBAL
    Global() g1;
    Global() g2;
    apply { g1.apply(hdr.h.a); g2.apply(hdr.h.b); }
#else
    apply { Inner.apply(hdr.h.a); Inner.apply(hdr.h.b); }
#endif
}
PNA_NIC(P(), C(), D()) main;
// GLOBAL: direct-call-shared-names.p4([[#@LINE-7]]): [--Werror=duplicate] error: 'g2': the table copied for this instance and for 'g1' is named T in both: the name its declaration gives begins with '.', so no instance prefixes it
// GLOBAL-NEXT: {{^}}    Global() g2;
// GLOBAL-NEXT: {{^             \^\^$}}
// GLOBAL-NEXT: direct-call-shared-names.p4([[#@LINE-11]])
// GLOBAL-NEXT: {{^}}    Global() g1;
// GLOBAL-NEXT: {{^             \^\^$}}
// GLOBAL-NEXT: direct-call-shared-names.p4([[#@LINE-29]])
// GLOBAL-NEXT: {{^}}    @name(".T") table t
// GCOUNTER: direct-call-shared-names.p4([[#@LINE-15]]): [--Werror=duplicate] error: 'g2': the counter copied for this instance and for 'g1' is named cnt in both: the name its declaration gives begins with '.', so no instance prefixes it
// GCOUNTER: direct-call-shared-names.p4([[#@LINE-17]])
// GCOUNTER: direct-call-shared-names.p4([[#@LINE-32]])
// GCOUNTER: error: Found 2 duplicate name(s) in the P4Info
// GACTION: direct-call-shared-names.p4([[#@LINE-19]]): [--Werror=duplicate] error: 'g2': the action copied for this instance and for 'g1' is named g in both: the name its declaration gives begins with '.', so no instance prefixes it
// GACTION: direct-call-shared-names.p4([[#@LINE-21]])
// GACTION: direct-call-shared-names.p4([[#@LINE-34]])
