// REQUIRES: p4include, pna-backend
// A constant key is warned about at the key element, once, quoted as the
// program writes it: a named constant used in two tables gets a warning at
// each, not one at the constant's declaration; a constructor parameter of a
// control instantiated twice gets one, not a further one per copy quoting
// the argument's value.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s 2>&1 | FileCheck --implicit-check-not=warning: --implicit-check-not=error: %s
// RUN: %veska-json-check %t/out.json
// CHECK-DAG: constant-key-warnings.p4([[# @LINE+17]]): [--Wwarn=ignore-prop] warning: c: constant key element
// CHECK-DAG: constant-key-warnings.p4([[# @LINE+16]]): [--Wwarn=mismatch] warning: c: Constant key field
// CHECK-DAG: constant-key-warnings.p4([[# @LINE+23]]): [--Wwarn=ignore-prop] warning: K: constant key element
// CHECK-DAG: constant-key-warnings.p4([[# @LINE+22]]): [--Wwarn=mismatch] warning: K: Constant key field
// CHECK-DAG: constant-key-warnings.p4([[# @LINE+22]]): [--Wwarn=ignore-prop] warning: K: constant key element
// CHECK-DAG: constant-key-warnings.p4([[# @LINE+21]]): [--Wwarn=mismatch] warning: K: Constant key field
#include <core.p4>
#include <pna.p4>
header h_t { bit<8> a; bit<8> b; }
struct H { h_t h; }
struct M { }
parser P(packet_in pkt, out H hdr, inout M m, in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}
const bit<8> K = 3;
control Sub(inout bit<8> x)(bit<8> c) {
    action s1() { x = 1; }
    table t { key = { x: exact; c: exact; } actions = { s1; } }
    apply { t.apply(); }
}
control C(inout H hdr, inout M m, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    action s1() { hdr.h.b = 1; }
    Sub(3) s3;
    Sub(4) s4;
    table t { key = { hdr.h.a: exact; K: exact; } actions = { s1; } }
    table u { key = { hdr.h.b: exact; K: exact; } actions = { s1; } }
    apply { t.apply(); u.apply(); s3.apply(hdr.h.a); s4.apply(hdr.h.b); }
}
control D(packet_out pkt, inout H hdr, in M m, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}
PNA_NIC(P(), C(), D()) main;
