// REQUIRES: p4include, pna-backend
// A top-level parser or control given constructor arguments is copied for
// them, and the copy goes by the name the program wrote: its tables,
// actions, value sets and the instances passed to it are named as without
// the arguments, in the NIC JSON, the P4Info and messages.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/c.json --p4runtime-files %t/c.txtpb %s 2>&1 | FileCheck --allow-empty --check-prefix=QUIET %s
// RUN: FileCheck --check-prefix=JSON --implicit-check-not='"C_0' --implicit-check-not='"P2_0' --implicit-check-not='r_0"' --input-file %t/c.json %s
// RUN: FileCheck --check-prefix=INFO --implicit-check-not='"C_0' --implicit-check-not='"P2_0' --implicit-check-not='r_0"' --input-file %t/c.txtpb %s
// RUN: %qzm-pna -DPARSER -o %t/p.json --p4runtime-files %t/p.txtpb %s 2>&1 | FileCheck --allow-empty --check-prefix=QUIET %s
// RUN: FileCheck --check-prefix=PJSON --implicit-check-not='"C_0' --implicit-check-not='"P2_0' --implicit-check-not='r_0"' --input-file %t/p.json %s
// RUN: FileCheck --check-prefix=PINFO --implicit-check-not='"C_0' --implicit-check-not='"P2_0' --implicit-check-not='r_0"' --input-file %t/p.txtpb %s
// RUN: %not %qzm-pna -DLOOP -o %t/l.json %s 2>&1 | FileCheck --check-prefix=LOOP %s
// QUIET-NOT: {{.}}
// JSON-DAG: "name" : "C.r",
// JSON-DAG: "name" : "C.set",
// JSON-DAG: "name" : "C.t",
// INFO-DAG: name: "C.t"
// INFO-DAG: name: "C.set"
// INFO:      name: "C.r"
// INFO-NEXT: alias: "r"
// PJSON-DAG: "name" : "P2.vs",
// PJSON-DAG: "name" : "P2.s.vs",
// PINFO-DAG: name: "P2.vs"
// PINFO-DAG: name: "P2.s.vs"
// LOOP: error: Program can not be implemented on this target since it contains a path from table C.t back to itself
// Extern instances declared at the top level and passed to the main control
// are used under their own names.
// RUN: %qzm-pna -DGLOBAL -o %t/g.json --p4runtime-files %t/g.txtpb %s 2>&1 | FileCheck --allow-empty --check-prefix=QUIET %s
// RUN: %veska-json-check %t/g.json
// RUN: FileCheck --check-prefix=GJSON --input-file %t/g.json %s
// RUN: FileCheck --check-prefix=GINFO --input-file %t/g.txtpb %s
// GJSON:      "type" : "extern",
// GJSON-NEXT: "value" : "gc"
// GJSON:      "type" : "register",
// GJSON-NEXT: "value" : [
// GJSON-NEXT: "gr",
// GINFO-DAG: name: "gc"
// GINFO-DAG: name: "gr"
// An instance made of a constructor call given next to a named instance
// goes by its parameter under the instance given it, as when every
// argument is a call.
// RUN: %qzm-pna -DMIXED -o %t/m.json --p4runtime-files %t/m.txtpb %s 2>&1 | FileCheck --allow-empty --check-prefix=QUIET %s
// RUN: FileCheck --check-prefix=MJSON --implicit-check-not='.tmp"' --implicit-check-not='"tmp' --input-file %t/m.json %s
// RUN: FileCheck --check-prefix=MINFO --implicit-check-not='.tmp"' --implicit-check-not='"tmp' --input-file %t/m.txtpb %s
// MJSON-DAG: "name" : "C.named",
// MJSON-DAG: "name" : "C.s.d",
// MJSON-DAG: "name" : "C.tt.dc",
// MJSON-DAG: "name" : "C.o.i.d",
// MINFO-DAG: name: "C.s.d"
// MINFO-DAG: name: "C.tt.dc"
// MINFO-DAG: name: "C.o.i.d"
// An instance passed to a block that has a parameter of the instance's
// name is still the instance, in a control and in a deparser.
// RUN: %qzm-pna -DSHADOW -o %t/s.json %s 2>&1 | FileCheck --allow-empty --check-prefix=SHADOWED %s
// RUN: %veska-json-check %t/s.json
// RUN: FileCheck --check-prefix=SJSON --input-file %t/s.json %s
// SHADOWED-NOT: error
// SJSON:      "op" : "_InternetChecksum_clear",
// SJSON-NEXT: "parameters" : [
// SJSON-NEXT: {
// SJSON-NEXT: "type" : "extern",
// SJSON-NEXT: "value" : "pkt"
// SJSON:      "op" : "_Counter_count",
// SJSON-NEXT: "parameters" : [
// SJSON-NEXT: {
// SJSON-NEXT: "type" : "extern",
// SJSON-NEXT: "value" : "meta"
// Struct values given to the main control are the values in its copy.
// RUN: %qzm-pna -DSTRUCTS -o %t/v.json %s 2>&1 | FileCheck --allow-empty --check-prefix=QUIET %s
// RUN: %veska-json-check %t/v.json
// RUN: FileCheck --check-prefix=VJSON --implicit-check-not='"cfg' --implicit-check-not='"k"' --input-file %t/v.json %s
// VJSON:      "register",
// VJSON-NEXT: "value" : [
// VJSON-NEXT: "gr",
// VJSON-NEXT: {
// VJSON-NEXT: "type" : "hexstr",
// VJSON-NEXT: "value" : "0x01"
// VJSON:      "value" : ["h", "b"]
// VJSON-NEXT: },
// VJSON-NEXT: {
// VJSON-NEXT: "type" : "hexstr",
// VJSON-NEXT: "value" : "0x02"
// VJSON:      "value" : ["h", "c"]
// VJSON-NEXT: },
// VJSON-NEXT: {
// VJSON-NEXT: "type" : "hexstr",
// VJSON-NEXT: "value" : "0x0007"
#include <core.p4>
#include <pna.p4>
header h_t { bit<8> a; bit<8> b; bit<16> c; }
struct headers_t { h_t h; }
struct metadata_t { }
#ifndef PARSER
parser P(packet_in pkt, out headers_t hdr, inout metadata_t meta, in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; } }
#endif
control D(packet_out pkt, inout headers_t hdr, in metadata_t meta, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); } }
#define CTL_PARAMS inout headers_t hdr, inout metadata_t meta, in pna_main_input_metadata_t istd, inout pna_main_output_metadata_t ostd

#ifdef PARSER
parser Sp(packet_in pkt, inout headers_t hdr) {
    value_set<bit<8>>(4) vs;
    state start { transition select(hdr.h.b) { vs: accept; default: accept; } }
}
parser P2(packet_in pkt, out headers_t hdr, inout metadata_t meta,
          in pna_main_parser_input_metadata_t istd)(bit<16> et) {
    value_set<bit<8>>(4) vs;
    Sp() s;
    state start { pkt.extract(hdr.h); transition select(hdr.h.a) { vs: n; default: accept; } }
    state n { s.apply(pkt, hdr); transition select(hdr.h.c) { et: accept; default: accept; } }
}
control C(CTL_PARAMS) { apply { } }
PNA_NIC(P2(0x800), C(), D()) main;
#elif defined(GLOBAL)
Counter<bit<32>, bit<8>>(4, PNA_CounterType_t.PACKETS) gc;
Register<bit<8>, bit<8>>(4) gr;
control C(CTL_PARAMS)(Counter<bit<32>, bit<8>> c, Register<bit<8>, bit<8>> r) {
    apply { c.count(1); r.write(0, hdr.h.a); } }
PNA_NIC(P(), C(gc, gr), D()) main;
#elif defined(MIXED)
control Sub(inout headers_t hdr)(Counter<bit<32>, bit<8>> c, Counter<bit<32>, bit<8>> d) {
    apply { c.count(1); d.count(2); } }
control T(inout headers_t hdr)(DirectCounter<bit<32>> dc, ActionProfile ap) {
    action a() { dc.count(); }
    table t { key = { hdr.h.b : exact; } actions = { a; }
              pna_direct_counter = dc; pna_implementation = ap; }
    apply { t.apply(); } }
control InnerT(inout headers_t hdr);
control Outer(inout headers_t hdr)(Counter<bit<32>, bit<8>> c, InnerT i) {
    apply { c.count(3); i.apply(hdr); } }
control C(CTL_PARAMS) {
    Counter<bit<32>, bit<8>>(4, PNA_CounterType_t.PACKETS) named;
    ActionProfile(4) prof;
    Sub(d = Counter<bit<32>, bit<8>>(4, PNA_CounterType_t.PACKETS), c = named) s;
    T(DirectCounter<bit<32>>(PNA_CounterType_t.PACKETS), prof) tt;
    Outer(named, Sub(named, Counter<bit<32>, bit<8>>(4, PNA_CounterType_t.PACKETS))) o;
    apply { s.apply(hdr); tt.apply(hdr); o.apply(hdr); } }
PNA_NIC(P(), C(), D()) main;
#elif defined(SHADOW)
Counter<bit<32>, bit<8>>(4, PNA_CounterType_t.PACKETS) meta;
InternetChecksum() pkt;
control C(CTL_PARAMS)(Counter<bit<32>, bit<8>> c) { apply { c.count(hdr.h.a); } }
control Dc(packet_out pkt, inout headers_t hdr, in metadata_t meta,
           in pna_main_output_metadata_t ostd)(InternetChecksum ck) {
    apply { ck.clear(); ck.add({ hdr.h.a, hdr.h.b }); hdr.h.c = ck.get(); pkt.emit(hdr.h); } }
PNA_NIC(P(), C(meta), Dc(pkt)) main;
#elif defined(STRUCTS)
struct cfg_t { bit<8> a; bit<8> b; }
Register<bit<8>, bit<8>>(4) gr;
control C(CTL_PARAMS)(Register<bit<8>, bit<8>> r, cfg_t cfg, bit<16> k) {
    apply { r.write(cfg.a, hdr.h.a); hdr.h.b = cfg.b; hdr.h.c = k; } }
PNA_NIC(P(), C(gr, { a = 1, b = 2 }, 7), D()) main;
#else
control C(CTL_PARAMS)(bit<8> k, Register<bit<8>, bit<8>> r) {
    action set() { hdr.h.a = k; }
    table t { key = { hdr.h.b : exact; } actions = { set; NoAction; } default_action = NoAction(); }
#ifdef LOOP
    apply { t.apply(); t.apply(); }
#else
    apply { t.apply(); r.write(0, hdr.h.a); }
#endif
}
PNA_NIC(P(), C(8w5, Register<bit<8>, bit<8>>(4)), D()) main;
#endif
