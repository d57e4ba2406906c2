// REQUIRES: p4include
// Static entries: one INSERT per entry with the ids P4Info gives (an `id`
// annotation and a selector key counted), byte strings per match kind,
// masking warnings, don't-care fields, priorities and constness.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %not %qzm-pna --arch pna --p4runtime-files %t/p.txtpb --p4runtime-entries-files %t/e.txtpb,%t/e.bin %s 2>&1 | FileCheck --check-prefix=DIAG %s
// RUN: diff %S/Inputs/entries.txtpb %t/e.txtpb
// RUN: protoc --decode=p4.v1.WriteRequest -I%S/../../../control-plane/proto p4/v1/p4runtime.proto < %t/e.bin > %t/decoded.txt
// RUN: tail -n +4 %t/e.txtpb | diff - %t/decoded.txt
// RUN: FileCheck %s < %t/e.txtpb
#include <core.p4>
#include <pna.p4>

enum bit<8> Proto_t { TCP = 6, UDP = 17 }
header eth_h { bit<48> dst; bit<48> src; bit<16> type; }
struct headers_t { eth_h eth; }
struct meta_t { bit<8> t8; bit<12> t12; bit<8> l8; bit<16> r16; bool b; Proto_t p; bit<8> o; }

parser P(packet_in pkt, out headers_t h, inout meta_t m,
         in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(h.eth); transition accept; }
}
control C(inout headers_t h, inout meta_t m, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    action set(bit<8> x, @id(1) bit<16> y) { m.t8 = x; m.r16 = y; }
    action nop() {}
    table exact_t {
        key = { m.b : exact; m.p : exact; }
        actions = { set; nop; }
        const entries = {
            (true, Proto_t.UDP) : set(1, 2);
            (false, Proto_t.TCP) : set(y = 3, x = 4);
        }
        default_action = nop;
    }
    table ternary_t {
        key = { m.t8 : ternary; m.t12 : ternary; m.l8 : lpm; }
        actions = { set; nop; }
        const entries = {
            (0x0A &&& 0x0F, 5, 0x35 &&& 0xF0) : nop();
            (0x1A &&& 0x0F, _, 0x35) : nop();
            (0x1A &&& 0, _, 0x35 &&& 0) : nop();
        }
        default_action = nop;
    }
    table range_t {
        // The selector key has no field but uses up id 1.
        key = { h.eth.src : selector; m.r16 : range; m.o : optional @id(9); }
        actions = { set; nop; }
        entries = {
            (_, 0 .. 65535, 1) : nop() @priority(10);
            (_, 5 .. 3, _) : nop();
            const (_, 7, 2) : nop();
        }
        default_action = nop;
    }
    apply { exact_t.apply(); ternary_t.apply(); range_t.apply(); }
}
control D(packet_out pkt, inout headers_t h, in meta_t m, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(h.eth); }
}
PNA_NIC(P(), C(), D()) main;

// DIAG: entries.p4(40): [--Wwarn=mismatch] warning: P4Runtime requires that LPM matches have masked-off bits set to 0, updating value 0x35 to conform to the P4Runtime specification
// DIAG: entries.p4(41): [--Wwarn=mismatch] warning: P4Runtime requires that Ternary matches have masked-off bits set to 0, updating value 0x1A to conform to the P4Runtime specification
// DIAG: entries.p4(42): [--Wwarn=mismatch] warning: P4Runtime requires that Ternary matches have masked-off bits set to 0, updating value 0x1A to conform to the P4Runtime specification
// DIAG: entries.p4(42): [--Wwarn=mismatch] warning: P4Runtime requires that LPM matches have masked-off bits set to 0, updating value 0x35 to conform to the P4Runtime specification
// DIAG: entries.p4(51): [--Wwarn=deprecated] warning: The @priority annotation on Entry is not part of the P4 specification, nor of the P4Runtime specification, and will be ignored
// DIAG: entries.p4(52): [--Werror=invalid] error:  Invalid range for table entry

// Exact keys: a bool, a serializable-enum member; named arguments take
// the ids of their parameters (y has id 1). No priority without a
// ternary, range or optional key.
// CHECK:      table_id: [[EXACT:[0-9]+]]
// CHECK-NEXT: match {
// CHECK-NEXT:   field_id: 1
// CHECK-NEXT:   exact {
// CHECK-NEXT:     value: "\001"
// CHECK:        field_id: 2
// CHECK-NEXT:   exact {
// CHECK-NEXT:     value: "\021"
// CHECK:      action {
// CHECK-NEXT:   action {
// CHECK-NEXT:     action_id: [[SET:[0-9]+]]
// CHECK-NEXT:   params {
// CHECK-NEXT:     param_id: 2
// CHECK-NEXT:     value: "\001"
// CHECK-NEXT:   }
// CHECK-NEXT:   params {
// CHECK-NEXT:     param_id: 1
// CHECK-NEXT:     value: "\000\002"
// CHECK:      is_const: true
// CHECK:      table_id: [[EXACT]]
// CHECK:        action_id: [[SET]]
// CHECK-NEXT:   params {
// CHECK-NEXT:     param_id: 1
// CHECK-NEXT:     value: "\000\003"
// CHECK-NEXT:   }
// CHECK-NEXT:   params {
// CHECK-NEXT:     param_id: 2
// CHECK-NEXT:     value: "\004"

// Ternary and lpm: a plain bit<12> value gets the whole mask; values are
// masked; a zero mask or don't-care adds no field; a constant table counts
// priorities down from the number of entries.
// CHECK:      table_id: [[TERNARY:[0-9]+]]
// CHECK-NEXT: match {
// CHECK-NEXT:   field_id: 1
// CHECK-NEXT:   ternary {
// CHECK-NEXT:     value: "\n"
// CHECK-NEXT:     mask: "\017"
// CHECK:        field_id: 2
// CHECK-NEXT:   ternary {
// CHECK-NEXT:     value: "\000\005"
// CHECK-NEXT:     mask: "\017\377"
// CHECK:        field_id: 3
// CHECK-NEXT:   lpm {
// CHECK-NEXT:     value: "0"
// CHECK-NEXT:     prefix_len: 4
// CHECK:      priority: 3
// CHECK:      table_id: [[TERNARY]]
// CHECK-NEXT: match {
// CHECK-NEXT:   field_id: 1
// CHECK:        field_id: 3
// CHECK-NEXT:   lpm {
// CHECK-NEXT:     value: "5"
// CHECK-NEXT:     prefix_len: 8
// CHECK:      priority: 2
// CHECK:      table_id: [[TERNARY]]
// CHECK-NEXT: action {
// CHECK-NEXT:   action {
// CHECK:      priority: 1

// Range and optional after a selector key: the full range is don't care,
// a reversed one is reported and kept, a single value is low and high;
// priorities and constness are each entry's own.
// CHECK:      table_id: [[RANGE:[0-9]+]]
// CHECK-NEXT: match {
// CHECK-NEXT:   field_id: 9
// CHECK-NEXT:   optional {
// CHECK-NEXT:     value: "\001"
// CHECK:      priority: 3
// CHECK-NEXT: }
// CHECK:      table_id: [[RANGE]]
// CHECK-NEXT: match {
// CHECK-NEXT:   field_id: 2
// CHECK-NEXT:   range {
// CHECK-NEXT:     low: "\000\005"
// CHECK-NEXT:     high: "\000\003"
// CHECK:      priority: 2
// CHECK-NEXT: }
// CHECK:      table_id: [[RANGE]]
// CHECK-NEXT: match {
// CHECK-NEXT:   field_id: 2
// CHECK-NEXT:   range {
// CHECK-NEXT:     low: "\000\007"
// CHECK-NEXT:     high: "\000\007"
// CHECK:        field_id: 9
// CHECK:      priority: 1
// CHECK-NEXT: is_const: true
