// REQUIRES: p4include, pna-backend
// Objects that the NIC finds by name (tables, value sets, extern instances,
// counter, meter and register arrays, action profiles) must not share a
// name: a second one under a name that an @name annotation repeats is
// refused, where the compile once wrote a file that the NIC refuses (or,
// for action profiles, silently merged the two).
// RUN: %not %qzm-pna -DVSET -o %t.json %s 2>&1 | FileCheck --check-prefix=VSET %s
// RUN: %not %qzm-pna -DCNT -o %t.json %s 2>&1 | FileCheck --check-prefix=CNT %s
// RUN: %not %qzm-pna -DREG -o %t.json %s 2>&1 | FileCheck --check-prefix=REG %s
// RUN: %not %qzm-pna -DMTR -o %t.json %s 2>&1 | FileCheck --check-prefix=MTR %s
// RUN: %not %qzm-pna -DPROF -o %t.json %s 2>&1 | FileCheck --check-prefix=PROF %s
// RUN: %not %qzm-pna -DSELECTOR -o %t.json %s 2>&1 | FileCheck --check-prefix=SELECTOR %s
// RUN: %not %qzm-pna -DTBLIF -o %t.json %s 2>&1 | FileCheck --check-prefix=TABLE %s
// One profile that two tables share is written once, as before.
// RUN: %qzm-pna -DSHARED -o %t.json %s 2>&1 | FileCheck --allow-empty --check-prefix=QUIET %s
// RUN: FileCheck --check-prefix=SHARED %s < %t.json
// VSET: duplicate-names.p4([[# @LINE+21]]): [--Werror=duplicate] error: P.vs: conflicting control plane name: P.vs
// CNT: duplicate-names.p4([[# @LINE+30]]): [--Werror=duplicate] error: C.c: conflicting control plane name: C.c
// REG: duplicate-names.p4([[# @LINE+33]]): [--Werror=duplicate] error: C.r: conflicting control plane name: C.r
// MTR: duplicate-names.p4([[# @LINE+36]]): [--Werror=duplicate] error: C.m: conflicting control plane name: C.m
// PROF: duplicate-names.p4([[# @LINE+40]]): [--Werror=duplicate] error: C.ap: conflicting control plane name: C.ap
// SELECTOR: duplicate-names.p4([[# @LINE+59]]): [--Werror=duplicate] error: sel: conflicting control plane name: sel
// TABLE: duplicate-names.p4([[# @LINE+68]]): [--Werror=duplicate] error: C.t1: conflicting control plane name: C.t1
// QUIET-NOT: {{error:|warning:}}
// SHARED: "action_profiles" : [
// SHARED-NEXT: {
// SHARED-NEXT: "name" : "C.ap",
// SHARED-NOT: "name" : "C.ap",
// SHARED: "conditionals"
#include <core.p4>
#include <pna.p4>
header h_t { bit<8> a; bit<8> b; }
struct headers_t { h_t h; }
struct meta_t { }
parser P(packet_in pkt, out headers_t hdr, inout meta_t meta, in pna_main_parser_input_metadata_t istd) {
#ifdef VSET
    @name("vs") value_set<bit<8>>(4) v1;
    @name("vs") value_set<bit<8>>(4) v2;
    state start { pkt.extract(hdr.h); transition select(hdr.h.a) { v1: s2; v2: s2; default: accept; } }
    state s2 { transition accept; }
#else
    state start { pkt.extract(hdr.h); transition accept; }
#endif
}
control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd, inout pna_main_output_metadata_t ostd) {
#ifdef CNT
    @name("c") Counter<bit<32>, bit<8>>(16, PNA_CounterType_t.PACKETS) c1;
    @name("c") Counter<bit<32>, bit<8>>(16, PNA_CounterType_t.PACKETS) c2;
    apply { c1.count(hdr.h.a); c2.count(hdr.h.b); }
#elif defined(REG)
    @name("r") Register<bit<8>, bit<8>>(16) r1;
    @name("r") Register<bit<8>, bit<8>>(16) r2;
    apply { hdr.h.a = r1.read(hdr.h.a); r2.write(hdr.h.b, 1); }
#elif defined(MTR)
    @name("m") Meter<bit<8>>(16, PNA_MeterType_t.BYTES) m1;
    @name("m") Meter<bit<8>>(16, PNA_MeterType_t.BYTES) m2;
    apply { if (m1.execute(hdr.h.a) == PNA_MeterColor_t.RED) { hdr.h.b = 1; } if (m2.execute(hdr.h.b) == PNA_MeterColor_t.RED) { hdr.h.a = 1; } }
#elif defined(PROF)
    action fwd(PortId_t p) { send_to_port(p); }
    @name("ap") ActionProfile(16) ap1;
    @name("ap") ActionProfile(16) ap2;
    table t1 { key = { hdr.h.a : exact; } actions = { fwd; } pna_implementation = ap1; }
    table t2 { key = { hdr.h.b : exact; } actions = { fwd; } pna_implementation = ap2; }
    apply { t1.apply(); t2.apply(); }
#elif defined(SHARED)
    action fwd(PortId_t p) { send_to_port(p); }
    @name("ap") ActionProfile(16) ap1;
    table t1 { key = { hdr.h.a : exact; } actions = { fwd; } pna_implementation = ap1; }
    table t2 { key = { hdr.h.b : exact; } actions = { fwd; } pna_implementation = ap1; }
    apply { t1.apply(); t2.apply(); }
#elif defined(SELECTOR)
    action fwd(PortId_t p) { send_to_port(p); }
    table t1 {
        key = { hdr.h.a : exact; hdr.h.b : selector; }
        actions = { fwd; }
        @name("sel") pna_implementation = ActionSelector(PNA_HashAlgorithm_t.CRC16, 512, 12);
    }
    table t2 {
        key = { hdr.h.b : exact; hdr.h.a : selector; }
        actions = { fwd; }
        @name("sel") pna_implementation = ActionSelector(PNA_HashAlgorithm_t.CRC16, 512, 12);
    }
    apply { t1.apply(); t2.apply(); }
#elif defined(ACT)
    @name("x") action a1() { hdr.h.a = 1; }
    @name("x") action a2(bit<8> v) { hdr.h.a = v; }
    table t1 { key = { hdr.h.a : exact; } actions = { a1; a2; } }
    apply { t1.apply(); }
#elif defined(TBLIF)
    @name("t1") table t1 { key = { hdr.h.a : exact; } actions = { NoAction; } }
    @name("t1") table t2 { key = { hdr.h.b : exact; } actions = { NoAction; } }
    apply { if (hdr.h.a == 1) { t1.apply(); } else { t2.apply(); } }
#else
    apply { }
#endif
}
control D(packet_out pkt, inout headers_t hdr, in meta_t meta, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}
PNA_NIC(P(), C(), D()) main;
