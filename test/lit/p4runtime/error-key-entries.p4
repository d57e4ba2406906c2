// REQUIRES: p4include, pna-backend
// A table may key on a value of type error, such as the parser's error.
// The controller sees an error as text: P4Info gives the key no width and
// lists the error's members by name. Each entry's error value is written
// as the member's name, so that entries of different errors stay apart;
// none is refused, none is lost.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json --p4runtime-files %t/p.txtpb --p4runtime-entries-files %t/e.txtpb %s 2>&1 | FileCheck --allow-empty --check-prefix=QUIET %s
// RUN: FileCheck %s < %t/e.txtpb
// QUIET-NOT: {{.}}
// A ternary match of such a key has no bits to mask: it is refused at the
// value, by a message saying how to match it instead.
// RUN: %not %qzm-pna -DTERNARY -o %t/t.json --p4runtime-files %t/t.txtpb --p4runtime-entries-files %t/te.txtpb %s 2>&1 | FileCheck --check-prefix=TERNARY --implicit-check-not=error: %s
#include <core.p4>
#include <pna.p4>

error { BadVersion }
header h_t { bit<8> a; }
struct H { h_t h; }
struct M { }
parser P(packet_in pkt, out H hdr, inout M meta, in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.h);
        verify(hdr.h.a == 4, error.BadVersion);
        transition accept;
    }
}
control C(inout H hdr, inout M meta, in pna_main_input_metadata_t istd, inout pna_main_output_metadata_t ostd) {
    action set(bit<8> v) { hdr.h.a = v; }
    table t {
        key = { istd.parser_error : exact; }
        actions = { set; }
        const entries = {
            error.NoMatch : set(1);
            error.NoError : set(2);
            error.BadVersion : set(3);
        }
    }
    table u {
#ifdef TERNARY
        key = { istd.parser_error : ternary; hdr.h.a : exact; }
#else
        key = { istd.parser_error : optional; hdr.h.a : exact; }
#endif
        actions = { set; }
        const entries = {
// TERNARY: error-key-entries.p4([[#@LINE+1]]): [--Werror=unsupported] error: error.PacketTooShort: an error value reaches the controller as its name, which the ternary match of its key cannot hold; match the key exactly or optionally
            (error.PacketTooShort, 1) : set(4);
            (_, 1) : set(5);
        }
    }
    apply { t.apply(); u.apply(); }
}
control D(packet_out pkt, inout H hdr, in M meta, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}
PNA_NIC(P(), C(), D()) main;

// CHECK:      table_entry {
// CHECK:        match {
// CHECK-NEXT:     field_id: 1
// CHECK-NEXT:     exact {
// CHECK-NEXT:       value: "NoMatch"
// CHECK:          value: "\001"
// CHECK:      table_entry {
// CHECK:        match {
// CHECK-NEXT:     field_id: 1
// CHECK-NEXT:     exact {
// CHECK-NEXT:       value: "NoError"
// CHECK:          value: "\002"
// CHECK:      table_entry {
// CHECK:        match {
// CHECK-NEXT:     field_id: 1
// CHECK-NEXT:     exact {
// CHECK-NEXT:       value: "BadVersion"
// CHECK:          value: "\003"
// CHECK:      table_entry {
// CHECK:        match {
// CHECK-NEXT:     field_id: 1
// CHECK-NEXT:     optional {
// CHECK-NEXT:       value: "PacketTooShort"
// CHECK:          value: "\004"
// The don't-care entry matches on the second field alone.
// CHECK:      table_entry {
// CHECK-NEXT:   table_id:
// CHECK-NEXT:   match {
// CHECK-NEXT:     field_id: 2
// CHECK:          value: "\005"
// CHECK-NOT:  table_entry {
