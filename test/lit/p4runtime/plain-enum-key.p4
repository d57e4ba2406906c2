// REQUIRES: p4include, pna-backend
// A table key of a plain enumeration has no width the controller can use:
// with P4Runtime files it is refused at the key, once, naming what to key
// on instead, quoting the key as written; const entries of the table add no
// errors of their own. Without them the program compiles.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %not %qzm-pna -o %t/out.json --p4runtime-files %t/p.txtpb %s 2>&1 | FileCheck --implicit-check-not=error: %s
// RUN: %not %qzm-pna --p4runtime-entries-files %t/e.txtpb %s 2>&1 | FileCheck --implicit-check-not=error: %s
// RUN: %qzm-pna -o %t/plain.json %s
// CHECK: plain-enum-key.p4([[# @LINE+13]]): [--Werror=unsupported] error: meta.c: a table key of enumeration type PNA_MeterColor_t has no width for the control plane; key on a serializable enum (enum bit<W>) instead
#include <core.p4>
#include <pna.p4>
header h_t { bit<8> a; }
struct headers_t { h_t h; }
struct metadata_t { PNA_MeterColor_t c; }
parser P(packet_in pkt, out headers_t hdr, inout metadata_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}
control C(inout headers_t hdr, inout metadata_t meta,
          in pna_main_input_metadata_t istd, inout pna_main_output_metadata_t ostd) {
    action set(bit<8> v) { hdr.h.a = v; }
    table t { key = { meta.c : exact; } actions = { set; NoAction; } }
    // CHECK: plain-enum-key.p4([[# @LINE+1]]): [--Werror=unsupported] error: hdr.h.a == 1 ? meta.c : PNA_MeterColor_t.RED: a table key of enumeration type PNA_MeterColor_t has no width for the control plane; key on a serializable enum (enum bit<W>) instead
    table u { key = { (hdr.h.a == 1 ? meta.c : PNA_MeterColor_t.RED) : exact @name("c"); } actions = { set; } }
    // CHECK: plain-enum-key.p4([[# @LINE+2]]): [--Werror=unsupported] error: meta.c: a table key of enumeration type PNA_MeterColor_t has no width for the control plane; key on a serializable enum (enum bit<W>) instead
    table w {
        key = { meta.c : exact; hdr.h.a : exact; }
        actions = { set; NoAction; }
        const entries = {
            (PNA_MeterColor_t.RED, 1) : set(1);
            (PNA_MeterColor_t.GREEN, 2) : set(2);
        }
    }
    apply { t.apply(); u.apply(); w.apply(); }
}
control D(packet_out pkt, inout headers_t hdr, in metadata_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}
PNA_NIC(P(), C(), D()) main;
