// REQUIRES: p4include, pna-backend
// One declaration whose copies share two names, through two instances of a
// block each giving a global name: each name is reported, at the instance
// that gives it; the second was left out.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %not %qzm-pna -o %t/out.json --p4runtime-files %t/p4info.txtpb %s 2>&1 | FileCheck --check-prefix=VSET --implicit-check-not=error: %s
// RUN: %not %qzm-pna -DCONTROL --p4runtime-files %t/p4info.txtpb %s 2>&1 | FileCheck --check-prefix=ACTION --implicit-check-not=error: %s
#include <core.p4>
#include <pna.p4>
header h_t { bit<8> a; bit<8> b; }
struct headers_t { h_t h; h_t g; }
struct metadata_t { }
parser Inner(packet_in pkt, inout h_t h) {
    value_set<bit<8>>(4) vs;
    state start { pkt.extract(h); transition select(h.a) { vs: accept; default: reject; } }
}
parser Mid(packet_in pkt, inout headers_t hdr) {
    @name(".x") Inner() i1;
    @name(".y") Inner() i2;
    state start { i1.apply(pkt, hdr.h); transition next; }
    state next { i2.apply(pkt, hdr.g); transition accept; }
}
parser P(packet_in pkt, out headers_t hdr, inout metadata_t meta, in pna_main_parser_input_metadata_t istd) {
#ifdef CONTROL
    state start { transition accept; }
#else
    Mid() m1;
    Mid() m2;
    state start { m1.apply(pkt, hdr); transition select(hdr.h.b) { 0: accept; default: again; } }
    state again { m2.apply(pkt, hdr); transition accept; }
#endif
}
// VSET: shared-names-per-name.p4([[#@LINE-5]]): [--Werror=duplicate] error: 'm2': the value set copied for this instance and for 'm1' is named x.vs in both: it is copied for instance 'i1', whose name begins with '.', so no instance around it prefixes it
// VSET: shared-names-per-name.p4([[#@LINE-16]])
// VSET-NEXT: {{^}}    @name(".x") Inner() i1;
// VSET: shared-names-per-name.p4([[#@LINE-8]]): [--Werror=duplicate] error: 'm2': the value set copied for this instance and for 'm1' is named y.vs in both: it is copied for instance 'i2', whose name begins with '.', so no instance around it prefixes it
// VSET: shared-names-per-name.p4([[#@LINE-18]])
// VSET-NEXT: {{^}}    @name(".y") Inner() i2;
// VSET: error: Found 2 duplicate name(s) in the P4Info
control Cl(inout bit<8> f) {
    action set() { f = 1; }
    table t { key = { f : exact; } actions = { set; } }
    apply { t.apply(); }
}
control Par(inout bit<8> f) {
    @name(".x") Cl() c;
    @name(".y") Cl() d;
    apply { c.apply(f); d.apply(f); }
}
control C(inout headers_t hdr, inout metadata_t meta, in pna_main_input_metadata_t istd, inout pna_main_output_metadata_t ostd) {
#ifdef CONTROL
    Par() p1;
    Par() p2;
    apply { p1.apply(hdr.h.a); p2.apply(hdr.h.b); }
#else
    apply { }
#endif
}
// ACTION: shared-names-per-name.p4([[#@LINE-6]]): [--Werror=duplicate] error: 'p2': the action copied for this instance and for 'p1' is named x.set in both: it is copied for instance 'c', whose name begins with '.', so no instance around it prefixes it
// ACTION: shared-names-per-name.p4([[#@LINE-7]]): [--Werror=duplicate] error: 'p2': the action copied for this instance and for 'p1' is named y.set in both: it is copied for instance 'd', whose name begins with '.', so no instance around it prefixes it
control D(packet_out pkt, inout headers_t hdr, in metadata_t meta, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); pkt.emit(hdr.g); }
}
PNA_NIC(P(), C(), D()) main;
