// REQUIRES: p4include, pna-backend
// Tables sharing an action selector hash one list of input fields, so their
// selector keys must name the same fields. A key written alike in both stays
// so: no value assigned between the applications is moved into one of them,
// and a key read into a temporary (a constant, a masked field) reads the same
// temporary in both. Keys that differ are still refused.
// RUN: %qzm-pna -o %t.json %s 2>&1 | FileCheck --allow-empty --check-prefix=QUIET %s
// RUN: FileCheck --check-prefix=FIELD %s < %t.json
// RUN: %veska-json-check %t.json
// RUN: %qzm-pna -DCONSTANT -o %t.json %s 2>&1 | FileCheck --allow-empty --check-prefix=QUIET %s
// RUN: FileCheck --check-prefix=TEMP %s < %t.json
// RUN: %veska-json-check %t.json
// RUN: %qzm-pna -DMASKED -o %t.json %s 2>&1 | FileCheck --allow-empty --check-prefix=QUIET %s
// RUN: FileCheck --check-prefix=TEMP %s < %t.json
// RUN: %veska-json-check %t.json
// RUN: %not %qzm-pna -DDIFFERENT -o %t.json %s 2>&1 | FileCheck --check-prefix=DIFFERENT %s
// QUIET-NOT: {{error:|warning:}}
// FIELD: "selector" : {
// FIELD-NEXT: "algo" : "crc32",
// FIELD-NEXT: "input" : [
// FIELD-NEXT: {
// FIELD-NEXT: "type" : "field",
// FIELD-NEXT: "value" : ["scalars", "M.y"]
// FIELD-NEXT: }
// FIELD-NEXT: ]
// TEMP: "selector" : {
// TEMP-NEXT: "algo" : "crc32",
// TEMP-NEXT: "input" : [
// TEMP-NEXT: {
// TEMP-NEXT: "type" : "field",
// TEMP-NEXT: "value" : ["scalars", "key_0"]
// TEMP-NEXT: }
// TEMP-NEXT: ]
// DIFFERENT: error: Action selector C.sel is used by multiple tables with different selector inputs
#include <core.p4>
#include <pna.p4>
header h_t { bit<8> a; bit<16> b; }
struct H { h_t h; }
struct M { bit<16> y; }
parser P(packet_in pkt, out H hdr, inout M m, in pna_main_parser_input_metadata_t i) {
    state start { pkt.extract(hdr.h); transition accept; }
}
#if defined(CONSTANT)
#define K1 8w5 : selector @noWarn("ignore-prop") @noWarn("mismatch") @name("k")
#define K2 K1
#elif defined(MASKED)
#define K1 hdr.h.b & 0xff0 : selector @name("k")
#define K2 K1
#elif defined(DIFFERENT)
#define K1 8w5 : selector @noWarn("ignore-prop") @noWarn("mismatch") @name("k")
#define K2 8w6 : selector @noWarn("ignore-prop") @noWarn("mismatch") @name("k")
#else
#define K1 m.y : selector
#define K2 K1
#endif
control C(inout H hdr, inout M m, in pna_main_input_metadata_t i,
          inout pna_main_output_metadata_t o) {
    ActionSelector(PNA_HashAlgorithm_t.CRC32, 128, 16) sel;
    action a1(bit<8> v) { hdr.h.a = v; }
    table t1 { key = { hdr.h.a : exact; K1; } actions = { a1; } pna_implementation = sel; }
    table t2 { key = { hdr.h.a : exact; K2; } actions = { a1; } pna_implementation = sel; }
    apply {
        t1.apply();
        m.y = hdr.h.b;
        t2.apply();
    }
}
control D(packet_out pkt, inout H hdr, in M m, in pna_main_output_metadata_t o) {
    apply { pkt.emit(hdr.h); }
}
PNA_NIC(P(), C(), D()) main;
