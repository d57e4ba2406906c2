// REQUIRES: p4include, pna-backend
// Copies that share a control-plane name because of instances one level or
// more below the block are reported at the two instances where their paths
// part, in the NIC JSON and in the P4Info alike: two direct calls inside a
// sub-parser, a global name in a sub-parser instantiated twice, and a global
// name that an inner instance, rather than the declaration, gives (blamed on
// that instance).
// RUN: rm -rf %t && mkdir -p %t
// RUN: %not %qzm-pna -o %t/out.json %s 2>&1 | FileCheck --check-prefix=CALLS --implicit-check-not=error: %s
// RUN: %not %qzm-pna --p4runtime-files %t/p4info.txtpb %s 2>&1 | FileCheck --check-prefixes=CALLS,INFO --implicit-check-not=error: %s
// RUN: %not %qzm-pna -DGLOBAL -o %t/out.json --p4runtime-files %t/p4info.txtpb %s 2>&1 | FileCheck --check-prefixes=GLOBAL,INFO --implicit-check-not=error: %s
// RUN: %not %qzm-pna -DGLOBALINST -o %t/out.json %s 2>&1 | FileCheck --check-prefix=GLOBALINST --implicit-check-not=error: %s
// RUN: %not %qzm-pna -DGLOBALINST --p4runtime-files %t/p4info.txtpb %s 2>&1 | FileCheck --check-prefixes=GLOBALINST,INFO --implicit-check-not=error: %s
// RUN: %not %qzm-pna -DCONTROL -o %t/out.json %s 2>&1 | FileCheck --check-prefix=CONTROL --implicit-check-not=error: %s
// RUN: %not %qzm-pna -DCONTROL --p4runtime-files %t/p4info.txtpb %s 2>&1 | FileCheck --check-prefix=CACTION --implicit-check-not=error: %s
#include <core.p4>
#include <pna.p4>
header h_t { bit<8> a; bit<8> b; }
struct headers_t { h_t h; }
struct metadata_t { }
parser Leaf(packet_in pkt, inout bit<8> f) {
#ifdef GLOBAL
    @name(".gvs")
#endif
    value_set<bit<8>>(2) vs;
    state start { transition select(f) { vs: hit; default: accept; } }
    state hit { f = 1; transition accept; }
}
parser Mid(packet_in pkt, inout bit<8> f, inout bit<8> g) {
#if defined(GLOBAL) || defined(GLOBALINST)
#ifdef GLOBALINST
    @name(".gp")
#endif
    Leaf() inner;
    state start { inner.apply(pkt, f); transition accept; }
#else
    state start { Leaf.apply(pkt, f); Leaf.apply(pkt, g); transition accept; }
#endif
}
parser P(packet_in pkt, out headers_t hdr, inout metadata_t meta, in pna_main_parser_input_metadata_t istd) {
#if defined(GLOBAL) || defined(GLOBALINST)
    Mid() m1;
    Mid() m2;
    state start { pkt.extract(hdr.h); m1.apply(pkt, hdr.h.a, hdr.h.b); m2.apply(pkt, hdr.h.b, hdr.h.a); transition accept; }
#elif defined(CONTROL)
    state start { pkt.extract(hdr.h); transition accept; }
#else
    Mid() m1;
    state start { pkt.extract(hdr.h); m1.apply(pkt, hdr.h.a, hdr.h.b); transition accept; }
#endif
}
// CALLS: nested-shared-names.p4([[#@LINE-15]]): [--Werror=duplicate] error: 'Leaf.apply(pkt, g)': the value set copied for this instance and for 'Leaf.apply(pkt, f)' is named P.m1.Leaf.vs in both: instances under one name (a direct call names its instance after the control or parser it calls) give their copies one control-plane name
// CALLS-NEXT: {{^}}    state start { Leaf.apply(pkt, f); Leaf.apply(pkt, g); transition accept; }
// CALLS-NEXT: {{^                                    \^+$}}
// CALLS-NEXT: nested-shared-names.p4([[#@LINE-18]])
// CALLS-NEXT: {{^}}    state start { Leaf.apply(pkt, f); Leaf.apply(pkt, g); transition accept; }
// CALLS-NEXT: {{^                  \^+$}}
// GLOBAL: nested-shared-names.p4([[#@LINE-15]]): [--Werror=duplicate] error: 'm2': the value set copied for this instance and for 'm1' is named gvs in both: the name its declaration gives begins with '.', so no instance prefixes it
// GLOBAL: nested-shared-names.p4([[#@LINE-17]])
// GLOBAL-NEXT: {{^}}    Mid() m1;
// GLOBAL: nested-shared-names.p4([[#@LINE-36]])
// GLOBAL-NEXT: {{^}}    value_set<bit<8>>(2) vs;
// GLOBALINST: nested-shared-names.p4([[#@LINE-20]]): [--Werror=duplicate] error: 'm2': the value set copied for this instance and for 'm1' is named gp.vs in both: it is copied for instance 'inner', whose name begins with '.', so no instance around it prefixes it
// GLOBALINST: nested-shared-names.p4([[#@LINE-22]])
// GLOBALINST-NEXT: {{^}}    Mid() m1;
// GLOBALINST: nested-shared-names.p4([[#@LINE-32]])
// GLOBALINST-NEXT: {{^}}    Leaf() inner;
// INFO: error: Found 1 duplicate name(s) in the P4Info
control Cl(inout bit<8> f)(bit<8> k) {
    action set(bit<8> v) { f = v + k; }
    table t { key = { f : exact; } actions = { set; } default_action = set(k); }
    apply { t.apply(); }
}
control Par(inout bit<8> f)(bit<8> k) {
    @name(".x") Cl(k) c;
    apply { c.apply(f); }
}
control C(inout headers_t hdr, inout metadata_t meta, in pna_main_input_metadata_t istd, inout pna_main_output_metadata_t ostd) {
#ifdef CONTROL
    Par(1) p1;
    Par(2) p2;
    apply { p1.apply(hdr.h.a); p2.apply(hdr.h.b); }
#else
    apply { }
#endif
}
// CONTROL: nested-shared-names.p4([[#@LINE-6]]): [--Werror=duplicate] error: 'p2': the table copied for this instance and for 'p1' is named x.t in both: it is copied for instance 'c', whose name begins with '.', so no instance around it prefixes it
// CONTROL: nested-shared-names.p4([[#@LINE-8]])
// CONTROL-NEXT: {{^}}    Par(1) p1;
// CONTROL: nested-shared-names.p4([[#@LINE-15]])
// CONTROL-NEXT: {{^}}    @name(".x") Cl(k) c;
// CACTION: nested-shared-names.p4([[#@LINE-11]]): [--Werror=duplicate] error: 'p2': the action copied for this instance and for 'p1' is named x.set in both: it is copied for instance 'c', whose name begins with '.', so no instance around it prefixes it
control D(packet_out pkt, inout headers_t hdr, in metadata_t meta, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}
PNA_NIC(P(), C(), D()) main;
