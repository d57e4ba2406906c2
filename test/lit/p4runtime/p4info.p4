// REQUIRES: p4include
// What P4Info says of tables and actions: ids from names and `id`
// annotations, aliases, field ids, match kinds, scopes, default actions,
// sizes, parameter types, the type information of the PNA new types, and
// annotations and documentation. The whole document is kept as a golden.
// RUN: rm -rf %t && mkdir -p %t
// The back end then refuses the boolean action parameter, and the selector
// key of a table without an action selector.
// RUN: %not %qzm-pna --arch pna --p4runtime-files %t/p.txtpb,%t/p.json %s 2>&1 | FileCheck --check-prefix=BACKEND --implicit-check-not=error: %s
// BACKEND: error: flag: action parameters must be bit<> or int<> on this target
// BACKEND: error: h.eth.dst: a key of match kind selector needs an ActionSelector as the table's implementation
// RUN: diff %S/Inputs/p4info.txtpb %t/p.txtpb
// RUN: FileCheck %s < %t/p.txtpb
// RUN: FileCheck --check-prefix=JSON %s < %t/p.json
#include <core.p4>
#include <pna.p4>

typedef bit<16> Port16_t;
type bit<8> Color_t;
@p4runtime_translation("example.org/Tag_t", string)
type bit<12> Tag_t;
enum bit<8> Proto_t { TCP = 6, UDP = 17 }
enum Mode_t { ON, OFF }

header eth_h { bit<48> dst; bit<48> src; bit<16> type; }
struct headers_t { eth_h eth; }
struct meta_t { bit<8> x; Color_t c; Tag_t tag; Port16_t p16; bool flag; }

parser P(packet_in pkt, out headers_t h, inout meta_t m,
         in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(h.eth); transition accept; }
}
control C(inout headers_t h, inout meta_t m, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    @name(".a") action a() {}
    @name("x.b") action b() {}
    action c(Mode_t mode, Tag_t tag) { m.tag = tag; if (mode == Mode_t.ON) { m.x = 1; } }
    @brief("Forwards") @description("Sends the packet to a port.") @mine(1, "two")
    @structured[k = 1, s = "v", t = true] @listed["one", 2]
    action fwd(PortId_t port, @id(1) Color_t color, Proto_t proto, bool flag, int<8> delta,
               Port16_t p16) {
        send_to_port(port);
        m.c = color; m.flag = flag; m.x = (bit<8>)delta + (bit<8>)proto; m.p16 = p16;
    }
    @id(5) table t1 {
        key = {
            h.eth.dst : selector;
            h.eth.type : exact @id(7) @brief("the type");
            m.c : ternary;
            m.tag : lpm @name("tag");
            istd.input_port : optional;
        }
        actions = { @tableonly a; @defaultonly b; fwd; }
        const default_action = b;
        size = 0;
    }
    @id(0x02000006) @hidden_not table t2 {
        key = { m.x : range; }
        actions = { @mine a; fwd; }
        default_action = fwd(p16 = 258, flag = true, port = (PortId_t)9, color = (Color_t)3,
                             proto = Proto_t.UDP, delta = 2);
    }
    @hidden table t3 {
        actions = { c; }
        default_action = c(Mode_t.ON, (Tag_t)1);
    }
    @hidden action hid() {}
    table t4 {
        key = { m.p16 : exact; }
        actions = { c; hid; }
        default_action = hid;
    }
    apply { t1.apply(); t2.apply(); t3.apply(); t4.apply(); }
}
control D(packet_out pkt, inout headers_t h, in meta_t m, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(h.eth); }
}
PNA_NIC(P(), C(), D()) main;

// `id` 5 on a table gives 0x02000005; the selector key uses up field id 1,
// the explicit field id 7 keeps the others at 2, 3, 4; a key's `name`
// annotation names the field; new types give the type name.
// CHECK-LABEL: tables {
// CHECK-NEXT:    preamble {
// CHECK-NEXT:      id: 33554437
// CHECK-NEXT:      name: "C.t1"
// CHECK-NEXT:      alias: "t1"
// CHECK-NEXT:    }
// CHECK-NEXT:    match_fields {
// CHECK-NEXT:      id: 7
// CHECK-NEXT:      name: "h.eth.type"
// CHECK-NEXT:      bitwidth: 16
// CHECK-NEXT:      match_type: EXACT
// CHECK-NEXT:      doc {
// CHECK-NEXT:        brief: "the type"
// CHECK-NEXT:      }
// CHECK-NEXT:    }
// CHECK-NEXT:    match_fields {
// CHECK-NEXT:      id: 2
// CHECK-NEXT:      name: "m.c"
// CHECK-NEXT:      bitwidth: 8
// CHECK-NEXT:      match_type: TERNARY
// CHECK-NEXT:      type_name {
// CHECK-NEXT:        name: "Color_t"
// CHECK:           id: 3
// CHECK-NEXT:      name: "tag"
// A type translated to a string has width 0, which is not written.
// CHECK-NEXT:      match_type: LPM
// CHECK:           id: 4
// CHECK-NEXT:      name: "istd.input_port"
// CHECK-NEXT:      bitwidth: 32
// CHECK-NEXT:      match_type: OPTIONAL
// CHECK-NEXT:      type_name {
// CHECK-NEXT:        name: "PortId_t"
// Scopes, then a constant default action without arguments; size 0 is the
// default size.
// CHECK:         action_refs {
// CHECK-NEXT:      id: 19829826
// CHECK-NEXT:      annotations: "@tableonly"
// CHECK-NEXT:      scope: TABLE_ONLY
// CHECK-NEXT:    }
// CHECK-NEXT:    action_refs {
// CHECK-NEXT:      id: [[B:[0-9]+]]
// CHECK-NEXT:      annotations: "@defaultonly"
// CHECK-NEXT:      scope: DEFAULT_ONLY
// CHECK-NEXT:    }
// CHECK-NEXT:    action_refs {
// CHECK-NEXT:      id: [[FWD:[0-9]+]]
// CHECK-NEXT:    }
// CHECK-NEXT:    const_default_action_id: [[B]]
// CHECK-NEXT:    initial_default_action {
// CHECK-NEXT:      action_id: [[B]]
// CHECK-NEXT:    }
// CHECK-NEXT:    size: 1024

// `id` 0x02000006 on a table is taken as it is. Named arguments take the
// ids of the parameters they bind, in the order written.
// CHECK-LABEL: tables {
// CHECK-NEXT:    preamble {
// CHECK-NEXT:      id: 33554438
// CHECK-NEXT:      name: "C.t2"
// CHECK-NEXT:      alias: "t2"
// CHECK-NEXT:      annotations: "@hidden_not"
// CHECK:           match_type: RANGE
// CHECK:         action_refs {
// CHECK-NEXT:      id: 19829826
// CHECK-NEXT:      annotations: "@mine"
// CHECK-NEXT:    }
// CHECK:         initial_default_action {
// CHECK-NEXT:      action_id: [[FWD]]
// CHECK-NEXT:      arguments {
// CHECK-NEXT:        param_id: 6
// CHECK-NEXT:        value: "\001\002"
// CHECK-NEXT:      }
// CHECK-NEXT:      arguments {
// CHECK-NEXT:        param_id: 4
// CHECK-NEXT:        value: "\001"
// CHECK-NEXT:      }
// CHECK-NEXT:      arguments {
// CHECK-NEXT:        param_id: 2
// CHECK-NEXT:        value: "\000\000\000\t"
// CHECK-NEXT:      }
// CHECK-NEXT:      arguments {
// CHECK-NEXT:        param_id: 1
// CHECK-NEXT:        value: "\003"
// CHECK-NEXT:      }
// CHECK-NEXT:      arguments {
// CHECK-NEXT:        param_id: 3
// CHECK-NEXT:        value: "\021"
// CHECK-NEXT:      }
// CHECK-NEXT:      arguments {
// CHECK-NEXT:        param_id: 5
// CHECK-NEXT:        value: "\002"
// CHECK-NEXT:      }
// CHECK-NEXT:    }

// A hidden table is left out; a hidden action that a table lists is
// described, as the table refers to it.
// CHECK-NOT:       name: "C.t3"
// CHECK-LABEL: tables {
// CHECK-NEXT:    preamble {
// CHECK-NEXT:      id: {{[0-9]+}}
// CHECK-NEXT:      name: "C.t4"

// Actions in declaration order; a name annotation without a dot stays
// below the control.
// CHECK-LABEL: actions {
// CHECK-NEXT:    preamble {
// CHECK-NEXT:      id: 19829826
// CHECK-NEXT:      name: "a"
// CHECK-NEXT:      alias: "a"
// CHECK-LABEL: actions {
// CHECK-NEXT:    preamble {
// CHECK-NEXT:      id: [[B]]
// CHECK-NEXT:      name: "C.x.b"
// CHECK-NEXT:      alias: "b"
// A parameter of a plain enum has no width but names its enum.
// CHECK-LABEL: actions {
// CHECK-NEXT:    preamble {
// CHECK-NEXT:      id: {{[0-9]+}}
// CHECK-NEXT:      name: "C.c"
// CHECK:         params {
// CHECK-NEXT:      id: 1
// CHECK-NEXT:      name: "mode"
// CHECK-NEXT:      type_name {
// CHECK-NEXT:        name: "Mode_t"
// Unstructured annotations as text (the name, id, brief and description
// only through the preamble), structured ones as messages.
// CHECK-LABEL: actions {
// CHECK-NEXT:    preamble {
// CHECK-NEXT:      id: [[FWD]]
// CHECK-NEXT:      name: "C.fwd"
// CHECK-NEXT:      alias: "fwd"
// CHECK-NEXT:      annotations: "@mine(1 , \"two\")"
// CHECK-NEXT:      doc {
// CHECK-NEXT:        brief: "Forwards"
// CHECK-NEXT:        description: "Sends the packet to a port."
// CHECK-NEXT:      }
// CHECK-NEXT:      structured_annotations {
// CHECK-NEXT:        name: "structured"
// CHECK-NEXT:        kv_pair_list {
// CHECK-NEXT:          kv_pairs {
// CHECK-NEXT:            key: "k"
// CHECK-NEXT:            value {
// CHECK-NEXT:              int64_value: 1
// CHECK:             name: "listed"
// CHECK-NEXT:        expression_list {
// CHECK-NEXT:          expressions {
// CHECK-NEXT:            string_value: "one"
// CHECK:         params {
// CHECK-NEXT:      id: 2
// CHECK-NEXT:      name: "port"
// CHECK-NEXT:      bitwidth: 32
// CHECK:         params {
// CHECK-NEXT:      id: 1
// CHECK-NEXT:      name: "color"
// CHECK:           name: "flag"
// CHECK-NEXT:      bitwidth: 1
// CHECK:           name: "delta"
// CHECK-NEXT:      bitwidth: 8

// The named types, each entered once, the maps ordered by key.
// CHECK-LABEL: type_info {
// CHECK-NEXT:    enums {
// CHECK-NEXT:      key: "Mode_t"
// CHECK:         serializable_enums {
// CHECK-NEXT:      key: "Proto_t"
// CHECK-NEXT:      value {
// CHECK-NEXT:        underlying_type {
// CHECK-NEXT:          bitwidth: 8
// CHECK-NEXT:        }
// CHECK-NEXT:        members {
// CHECK-NEXT:          name: "TCP"
// CHECK-NEXT:          value: "\006"
// CHECK:         new_types {
// CHECK-NEXT:      key: "Color_t"
// CHECK-NEXT:      value {
// CHECK-NEXT:        original_type {
// CHECK:         new_types {
// CHECK-NEXT:      key: "PortId_t"
// CHECK-NEXT:      value {
// CHECK-NEXT:        translated_type {
// CHECK-NEXT:          uri: "p4.org/pna/v1/PortId_t"
// CHECK-NEXT:          sdn_bitwidth: 32
// CHECK:         new_types {
// CHECK-NEXT:      key: "Tag_t"
// CHECK-NEXT:      value {
// CHECK-NEXT:        translated_type {
// CHECK-NEXT:          uri: "example.org/Tag_t"
// CHECK-NEXT:          sdn_string {

// JSON names fields in lower camel case, 64-bit numbers as strings and
// bytes in base64; its maps are ordered by key too.
// JSON:      "constDefaultActionId":
// JSON:      "size": "1024"
// JSON:      "paramId": 6,
// JSON-NEXT: "value": "AQI="
// JSON:      "newTypes": {
// JSON-NEXT:  "Color_t": {
// JSON:       "PortId_t": {
// JSON:       "Tag_t": {
