// REQUIRES: p4include, pna-backend
// A label that repeats an earlier one of its switch is reported, at the
// repeat, with the first label it repeats, in the order of the repeats;
// labels of one value but of different types are not equal.
// RUN: %not %qzm-pna -o %t.json %s 2>&1 | FileCheck --implicit-check-not=error: %s
#include <pna.p4>
header h_t { bit<8> a; }
struct headers_t { h_t h; }
enum E { X, Y }
struct meta_t { bit<8> v; E e; }
parser P(packet_in pkt, out headers_t hdr, inout meta_t meta, in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; } }
control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd, inout pna_main_output_metadata_t ostd) {
    action a() {} action b() {}
    table t { key = { hdr.h.a : exact; } actions = { a; b; } }
    apply {
        switch (t.apply().action_run) { a: {} b: {} a: {} b: {} a: {} default: {} }
        switch (hdr.h.a) { 1: {} 2: {} 1: {} 8w2: {} default: {} }
        switch (meta.e) { E.X: {} E.Y: {} E.X: {} default: {} }
    } }
control D(packet_out pkt, inout headers_t hdr, in meta_t meta, in pna_main_output_metadata_t ostd) { apply { pkt.emit(hdr.h); } }
PNA_NIC(P(), C(), D()) main;

// CHECK:      (17): [--Werror=invalid] error: a: duplicate case label a
// CHECK:      (17): [--Werror=invalid] error: a: duplicate case label a
// CHECK:      (17): [--Werror=invalid] error: b: duplicate case label b
// CHECK:      (18): [--Werror=invalid] error: 1: duplicate case label 1
// CHECK:      (19): [--Werror=invalid] error: E.X: duplicate case label E.X
