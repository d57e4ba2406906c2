// REQUIRES: p4include, pna-backend
// Tables: overall and per-key match types, masks from an and and from a
// slice, "max_size" (default, given, constant entries), default entries,
// constant and non-constant entries with their priorities, and the PNA
// idle-timeout property.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s
// RUN: sed -E 's#"filename" : "[^"]*/#"filename" : "#' %t/out.json | FileCheck %s
#include <core.p4>
#include <pna.p4>

header h_t { bit<32> addr; bit<16> port; bit<8> flags; bit<8> proto; bit<9> small; }
struct headers_t { h_t h; }
struct meta_t { bit<8> x; }

parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}

control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    action set_port(bit<16> p) { hdr.h.port = p; }
    action drop() { drop_packet(); }
    table routes {
        key = { hdr.h.port: exact; hdr.h.addr: lpm @name("dst"); }
        actions = { set_port; drop; }
        default_action = set_port(3);
    }
    table masks {
        key = {
            hdr.h.flags & 0xf0: ternary;
            hdr.h.proto[7:4]: exact;
            hdr.h.port: optional;
        }
        actions = { drop; }
        const default_action = drop();
        size = 0;
    }
    table ranges {
        key = { hdr.h.port: range; hdr.h.flags: ternary; hdr.h.addr: lpm; }
        actions = { drop; }
        size = 64;
    }
    table consts {
        key = { hdr.h.port: exact; hdr.h.addr: lpm; hdr.h.small: exact; }
        actions = { set_port; drop; }
        const entries = {
            (5, 0x0a000000 &&& 0xff000000, 5): set_port(7);
            (6, 0x0b000000, 1): drop();
            (7, _, 2): drop();
        }
        size = 100;
    }
    table prios {
        key = { hdr.h.flags: ternary; hdr.h.port: range; hdr.h.proto: optional; }
        actions = { drop; }
        const entries = {
            (0x10 &&& 0xf0, 1 .. 5, 7): drop();
            (_, _, _): drop();
            (3, 9, _): drop();
        }
    }
    table mutable {
        key = { hdr.h.port: exact; }
        actions = { set_port; }
        entries = { (1): set_port(2); (2): set_port(3); }
    }
    table timeouts {
        key = { hdr.h.port: exact; }
        actions = { drop; }
        pna_idle_timeout = PNA_IdleTimeout_t.NOTIFY_CONTROL;
    }
    apply {
        routes.apply();
        masks.apply();
        ranges.apply();
        consts.apply();
        prios.apply();
        mutable.apply();
        timeouts.apply();
    }
}

control D(packet_out pkt, inout headers_t hdr, in meta_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}

PNA_NIC(P(), C(), D()) main;

// CHECK: "pipelines" : [
// CHECK-NEXT: {
// CHECK-NEXT: "name" : "main_control",
// CHECK-NEXT: "id" : 0,
// CHECK: "init_table" : "C.routes",
// CHECK-NEXT: "tables" : [
// CHECK-NEXT: {
// exact and lpm make an lpm table; a key name from @name; a default entry
// with its argument in the shortest hexadecimal form; no size gives 1024.
// CHECK-NEXT: "name" : "C.routes",
// CHECK-NEXT: "id" : 0,
// CHECK: "key" : [
// CHECK-NEXT: {
// CHECK-NEXT: "match_type" : "exact",
// CHECK-NEXT: "name" : "hdr.h.port",
// CHECK-NEXT: "target" : ["h", "port"],
// CHECK-NEXT: "mask" : null
// CHECK-NEXT: },
// CHECK-NEXT: {
// CHECK-NEXT: "match_type" : "lpm",
// CHECK-NEXT: "name" : "dst",
// CHECK-NEXT: "target" : ["h", "addr"],
// CHECK-NEXT: "mask" : null
// CHECK-NEXT: }
// CHECK-NEXT: ],
// CHECK-NEXT: "match_type" : "lpm",
// CHECK-NEXT: "type" : "simple",
// CHECK-NEXT: "max_size" : 1024,
// CHECK-NEXT: "with_counters" : false,
// CHECK-NEXT: "support_timeout" : false,
// CHECK-NEXT: "direct_meters" : null,
// CHECK-NEXT: "action_ids" : [5, 8],
// CHECK-NEXT: "actions" : ["C.set_port", "C.drop"],
// CHECK-NEXT: "base_default_next" : "C.masks",
// CHECK-NEXT: "next_tables" : {
// CHECK-NEXT: "C.set_port" : "C.masks",
// CHECK-NEXT: "C.drop" : "C.masks"
// CHECK-NEXT: },
// CHECK-NEXT: "default_entry" : {
// CHECK-NEXT: "action_id" : 5,
// CHECK-NEXT: "action_const" : false,
// CHECK-NEXT: "action_data" : ["0x3"],
// CHECK-NEXT: "action_entry_const" : false
// CHECK-NEXT: }
// CHECK-NEXT: },
// CHECK-NEXT: {
// A field anded with a constant and a slice give the field with a mask at
// the field's byte width; optional is written as ternary; size 0 gives 1024;
// a constant default action.
// CHECK-NEXT: "name" : "C.masks",
// CHECK-NEXT: "id" : 1,
// CHECK: "key" : [
// CHECK-NEXT: {
// CHECK-NEXT: "match_type" : "ternary",
// CHECK-NEXT: "name" : "hdr.h.flags & 0xf0",
// CHECK-NEXT: "target" : ["h", "flags"],
// CHECK-NEXT: "mask" : "0xf0"
// CHECK-NEXT: },
// CHECK-NEXT: {
// CHECK-NEXT: "match_type" : "exact",
// CHECK-NEXT: "name" : "hdr.h.proto[7:4]",
// CHECK-NEXT: "target" : ["h", "proto"],
// CHECK-NEXT: "mask" : "0xf0"
// CHECK-NEXT: },
// CHECK-NEXT: {
// CHECK-NEXT: "match_type" : "ternary",
// CHECK-NEXT: "name" : "hdr.h.port",
// CHECK-NEXT: "target" : ["h", "port"],
// CHECK-NEXT: "mask" : null
// CHECK-NEXT: }
// CHECK-NEXT: ],
// CHECK-NEXT: "match_type" : "ternary",
// CHECK-NEXT: "type" : "simple",
// CHECK-NEXT: "max_size" : 1024,
// CHECK-NEXT: "with_counters" : false,
// CHECK-NEXT: "support_timeout" : false,
// CHECK-NEXT: "direct_meters" : null,
// CHECK-NEXT: "action_ids" : [9],
// CHECK-NEXT: "actions" : ["C.drop"],
// CHECK-NEXT: "base_default_next" : "C.ranges",
// CHECK-NEXT: "next_tables" : {
// CHECK-NEXT: "C.drop" : "C.ranges"
// CHECK-NEXT: },
// CHECK-NEXT: "default_entry" : {
// CHECK-NEXT: "action_id" : 9,
// CHECK-NEXT: "action_const" : true,
// CHECK-NEXT: "action_data" : [],
// CHECK-NEXT: "action_entry_const" : true
// CHECK-NEXT: }
// CHECK-NEXT: },
// CHECK-NEXT: {
// range, ternary and lpm make a range table; the size as given.
// CHECK-NEXT: "name" : "C.ranges",
// CHECK-NEXT: "id" : 2,
// CHECK: "key" : [
// CHECK-NEXT: {
// CHECK-NEXT: "match_type" : "range",
// CHECK-NEXT: "name" : "hdr.h.port",
// CHECK-NEXT: "target" : ["h", "port"],
// CHECK-NEXT: "mask" : null
// CHECK-NEXT: },
// CHECK-NEXT: {
// CHECK-NEXT: "match_type" : "ternary",
// CHECK-NEXT: "name" : "hdr.h.flags",
// CHECK-NEXT: "target" : ["h", "flags"],
// CHECK-NEXT: "mask" : null
// CHECK-NEXT: },
// CHECK-NEXT: {
// CHECK-NEXT: "match_type" : "lpm",
// CHECK-NEXT: "name" : "hdr.h.addr",
// CHECK-NEXT: "target" : ["h", "addr"],
// CHECK-NEXT: "mask" : null
// CHECK-NEXT: }
// CHECK-NEXT: ],
// CHECK-NEXT: "match_type" : "range",
// CHECK-NEXT: "type" : "simple",
// CHECK-NEXT: "max_size" : 64,
// CHECK-NEXT: "with_counters" : false,
// CHECK-NEXT: "support_timeout" : false,
// CHECK-NEXT: "direct_meters" : null,
// CHECK-NEXT: "action_ids" : [10, 0],
// CHECK-NEXT: "actions" : ["C.drop", "NoAction"],
// CHECK-NEXT: "base_default_next" : "C.consts",
// CHECK-NEXT: "next_tables" : {
// CHECK-NEXT: "C.drop" : "C.consts",
// CHECK-NEXT: "NoAction" : "C.consts"
// CHECK-NEXT: },
// CHECK-NEXT: "default_entry" : {
// CHECK-NEXT: "action_id" : 0,
// CHECK-NEXT: "action_const" : false,
// CHECK-NEXT: "action_data" : [],
// CHECK-NEXT: "action_entry_const" : false
// CHECK-NEXT: }
// CHECK-NEXT: },
// CHECK-NEXT: {
// Constant entries set the size to their count; exact values are padded
// to the key's bytes (a 9-bit key takes two); an lpm mask gives its prefix
// length, a plain value the full width, the default value 0.
// CHECK-NEXT: "name" : "C.consts",
// CHECK-NEXT: "id" : 3,
// CHECK: "key" : [
// CHECK-NEXT: {
// CHECK-NEXT: "match_type" : "exact",
// CHECK-NEXT: "name" : "hdr.h.port",
// CHECK-NEXT: "target" : ["h", "port"],
// CHECK-NEXT: "mask" : null
// CHECK-NEXT: },
// CHECK-NEXT: {
// CHECK-NEXT: "match_type" : "lpm",
// CHECK-NEXT: "name" : "hdr.h.addr",
// CHECK-NEXT: "target" : ["h", "addr"],
// CHECK-NEXT: "mask" : null
// CHECK-NEXT: },
// CHECK-NEXT: {
// CHECK-NEXT: "match_type" : "exact",
// CHECK-NEXT: "name" : "hdr.h.small",
// CHECK-NEXT: "target" : ["h", "small"],
// CHECK-NEXT: "mask" : null
// CHECK-NEXT: }
// CHECK-NEXT: ],
// CHECK-NEXT: "match_type" : "lpm",
// CHECK-NEXT: "type" : "simple",
// CHECK-NEXT: "max_size" : 3,
// CHECK-NEXT: "with_counters" : false,
// CHECK-NEXT: "support_timeout" : false,
// CHECK-NEXT: "direct_meters" : null,
// CHECK-NEXT: "action_ids" : [6, 11, 1],
// CHECK-NEXT: "actions" : ["C.set_port", "C.drop", "NoAction"],
// CHECK-NEXT: "base_default_next" : "C.prios",
// CHECK-NEXT: "next_tables" : {
// CHECK-NEXT: "C.set_port" : "C.prios",
// CHECK-NEXT: "C.drop" : "C.prios",
// CHECK-NEXT: "NoAction" : "C.prios"
// CHECK-NEXT: },
// CHECK-NEXT: "default_entry" : {
// CHECK-NEXT: "action_id" : 1,
// CHECK-NEXT: "action_const" : false,
// CHECK-NEXT: "action_data" : [],
// CHECK-NEXT: "action_entry_const" : false
// CHECK-NEXT: },
// CHECK-NEXT: "entries" : [
// CHECK-NEXT: {
// CHECK: "match_key" : [
// CHECK-NEXT: {
// CHECK-NEXT: "match_type" : "exact",
// CHECK-NEXT: "key" : "0x0005"
// CHECK-NEXT: },
// CHECK-NEXT: {
// CHECK-NEXT: "match_type" : "lpm",
// CHECK-NEXT: "key" : "0x0a000000",
// CHECK-NEXT: "prefix_length" : 8
// CHECK-NEXT: },
// CHECK-NEXT: {
// CHECK-NEXT: "match_type" : "exact",
// CHECK-NEXT: "key" : "0x0005"
// CHECK-NEXT: }
// CHECK-NEXT: ],
// CHECK-NEXT: "action_entry" : {
// CHECK-NEXT: "action_id" : 6,
// CHECK-NEXT: "action_data" : ["0x7"]
// CHECK-NEXT: },
// CHECK-NEXT: "priority" : 1
// CHECK-NEXT: },
// CHECK-NEXT: {
// CHECK: "match_key" : [
// CHECK-NEXT: {
// CHECK-NEXT: "match_type" : "exact",
// CHECK-NEXT: "key" : "0x0006"
// CHECK-NEXT: },
// CHECK-NEXT: {
// CHECK-NEXT: "match_type" : "lpm",
// CHECK-NEXT: "key" : "0x0b000000",
// CHECK-NEXT: "prefix_length" : 32
// CHECK-NEXT: },
// CHECK-NEXT: {
// CHECK-NEXT: "match_type" : "exact",
// CHECK-NEXT: "key" : "0x0001"
// CHECK-NEXT: }
// CHECK-NEXT: ],
// CHECK-NEXT: "action_entry" : {
// CHECK-NEXT: "action_id" : 11,
// CHECK-NEXT: "action_data" : []
// CHECK-NEXT: },
// CHECK-NEXT: "priority" : 2
// CHECK-NEXT: },
// CHECK-NEXT: {
// CHECK: "match_key" : [
// CHECK-NEXT: {
// CHECK-NEXT: "match_type" : "exact",
// CHECK-NEXT: "key" : "0x0007"
// CHECK-NEXT: },
// CHECK-NEXT: {
// CHECK-NEXT: "match_type" : "lpm",
// CHECK-NEXT: "key" : "0x00000000",
// CHECK-NEXT: "prefix_length" : 0
// CHECK-NEXT: },
// CHECK-NEXT: {
// CHECK-NEXT: "match_type" : "exact",
// CHECK-NEXT: "key" : "0x0002"
// CHECK-NEXT: }
// CHECK-NEXT: ],
// CHECK-NEXT: "action_entry" : {
// CHECK-NEXT: "action_id" : 11,
// CHECK-NEXT: "action_data" : []
// CHECK-NEXT: },
// CHECK-NEXT: "priority" : 3
// CHECK-NEXT: }
// CHECK-NEXT: ]
// CHECK-NEXT: },
// CHECK-NEXT: {
// Ternary masks, ranges, optional values and default values of each kind;
// priorities count the entries from 1.
// CHECK-NEXT: "name" : "C.prios",
// CHECK-NEXT: "id" : 4,
// CHECK: "key" : [
// CHECK-NEXT: {
// CHECK-NEXT: "match_type" : "ternary",
// CHECK-NEXT: "name" : "hdr.h.flags",
// CHECK-NEXT: "target" : ["h", "flags"],
// CHECK-NEXT: "mask" : null
// CHECK-NEXT: },
// CHECK-NEXT: {
// CHECK-NEXT: "match_type" : "range",
// CHECK-NEXT: "name" : "hdr.h.port",
// CHECK-NEXT: "target" : ["h", "port"],
// CHECK-NEXT: "mask" : null
// CHECK-NEXT: },
// CHECK-NEXT: {
// CHECK-NEXT: "match_type" : "ternary",
// CHECK-NEXT: "name" : "hdr.h.proto",
// CHECK-NEXT: "target" : ["h", "proto"],
// CHECK-NEXT: "mask" : null
// CHECK-NEXT: }
// CHECK-NEXT: ],
// CHECK-NEXT: "match_type" : "range",
// CHECK-NEXT: "type" : "simple",
// CHECK-NEXT: "max_size" : 3,
// CHECK-NEXT: "with_counters" : false,
// CHECK-NEXT: "support_timeout" : false,
// CHECK-NEXT: "direct_meters" : null,
// CHECK-NEXT: "action_ids" : [12, 2],
// CHECK-NEXT: "actions" : ["C.drop", "NoAction"],
// CHECK-NEXT: "base_default_next" : "C.mutable",
// CHECK-NEXT: "next_tables" : {
// CHECK-NEXT: "C.drop" : "C.mutable",
// CHECK-NEXT: "NoAction" : "C.mutable"
// CHECK-NEXT: },
// CHECK-NEXT: "default_entry" : {
// CHECK-NEXT: "action_id" : 2,
// CHECK-NEXT: "action_const" : false,
// CHECK-NEXT: "action_data" : [],
// CHECK-NEXT: "action_entry_const" : false
// CHECK-NEXT: },
// CHECK-NEXT: "entries" : [
// CHECK-NEXT: {
// CHECK: "match_key" : [
// CHECK-NEXT: {
// CHECK-NEXT: "match_type" : "ternary",
// CHECK-NEXT: "key" : "0x10",
// CHECK-NEXT: "mask" : "0xf0"
// CHECK-NEXT: },
// CHECK-NEXT: {
// CHECK-NEXT: "match_type" : "range",
// CHECK-NEXT: "start" : "0x0001",
// CHECK-NEXT: "end" : "0x0005"
// CHECK-NEXT: },
// CHECK-NEXT: {
// CHECK-NEXT: "match_type" : "ternary",
// CHECK-NEXT: "key" : "0x07",
// CHECK-NEXT: "mask" : "0xff"
// CHECK-NEXT: }
// CHECK-NEXT: ],
// CHECK-NEXT: "action_entry" : {
// CHECK-NEXT: "action_id" : 12,
// CHECK-NEXT: "action_data" : []
// CHECK-NEXT: },
// CHECK-NEXT: "priority" : 1
// CHECK-NEXT: },
// CHECK-NEXT: {
// CHECK: "match_key" : [
// CHECK-NEXT: {
// CHECK-NEXT: "match_type" : "ternary",
// CHECK-NEXT: "key" : "0x00",
// CHECK-NEXT: "mask" : "0x00"
// CHECK-NEXT: },
// CHECK-NEXT: {
// CHECK-NEXT: "match_type" : "range",
// CHECK-NEXT: "start" : "0x0000",
// CHECK-NEXT: "end" : "0xffff"
// CHECK-NEXT: },
// CHECK-NEXT: {
// CHECK-NEXT: "match_type" : "ternary",
// CHECK-NEXT: "key" : "0x00",
// CHECK-NEXT: "mask" : "0x00"
// CHECK-NEXT: }
// CHECK-NEXT: ],
// CHECK-NEXT: "action_entry" : {
// CHECK-NEXT: "action_id" : 12,
// CHECK-NEXT: "action_data" : []
// CHECK-NEXT: },
// CHECK-NEXT: "priority" : 2
// CHECK-NEXT: },
// CHECK-NEXT: {
// CHECK: "match_key" : [
// CHECK-NEXT: {
// CHECK-NEXT: "match_type" : "ternary",
// CHECK-NEXT: "key" : "0x03",
// CHECK-NEXT: "mask" : "0xff"
// CHECK-NEXT: },
// CHECK-NEXT: {
// CHECK-NEXT: "match_type" : "range",
// CHECK-NEXT: "start" : "0x0009",
// CHECK-NEXT: "end" : "0x0009"
// CHECK-NEXT: },
// CHECK-NEXT: {
// CHECK-NEXT: "match_type" : "ternary",
// CHECK-NEXT: "key" : "0x00",
// CHECK-NEXT: "mask" : "0x00"
// CHECK-NEXT: }
// CHECK-NEXT: ],
// CHECK-NEXT: "action_entry" : {
// CHECK-NEXT: "action_id" : 12,
// CHECK-NEXT: "action_data" : []
// CHECK-NEXT: },
// CHECK-NEXT: "priority" : 3
// CHECK-NEXT: }
// CHECK-NEXT: ]
// CHECK-NEXT: },
// CHECK-NEXT: {
// Entries that are not constant keep the table's size.
// CHECK-NEXT: "name" : "C.mutable",
// CHECK-NEXT: "id" : 5,
// CHECK: "key" : [
// CHECK-NEXT: {
// CHECK-NEXT: "match_type" : "exact",
// CHECK-NEXT: "name" : "hdr.h.port",
// CHECK-NEXT: "target" : ["h", "port"],
// CHECK-NEXT: "mask" : null
// CHECK-NEXT: }
// CHECK-NEXT: ],
// CHECK-NEXT: "match_type" : "exact",
// CHECK-NEXT: "type" : "simple",
// CHECK-NEXT: "max_size" : 1024,
// CHECK-NEXT: "with_counters" : false,
// CHECK-NEXT: "support_timeout" : false,
// CHECK-NEXT: "direct_meters" : null,
// CHECK-NEXT: "action_ids" : [7, 3],
// CHECK-NEXT: "actions" : ["C.set_port", "NoAction"],
// CHECK-NEXT: "base_default_next" : "C.timeouts",
// CHECK-NEXT: "next_tables" : {
// CHECK-NEXT: "C.set_port" : "C.timeouts",
// CHECK-NEXT: "NoAction" : "C.timeouts"
// CHECK-NEXT: },
// CHECK-NEXT: "default_entry" : {
// CHECK-NEXT: "action_id" : 3,
// CHECK-NEXT: "action_const" : false,
// CHECK-NEXT: "action_data" : [],
// CHECK-NEXT: "action_entry_const" : false
// CHECK-NEXT: },
// CHECK-NEXT: "entries" : [
// CHECK-NEXT: {
// CHECK: "match_key" : [
// CHECK-NEXT: {
// CHECK-NEXT: "match_type" : "exact",
// CHECK-NEXT: "key" : "0x0001"
// CHECK-NEXT: }
// CHECK-NEXT: ],
// CHECK-NEXT: "action_entry" : {
// CHECK-NEXT: "action_id" : 7,
// CHECK-NEXT: "action_data" : ["0x2"]
// CHECK-NEXT: },
// CHECK-NEXT: "priority" : 1
// CHECK-NEXT: },
// CHECK-NEXT: {
// CHECK: "match_key" : [
// CHECK-NEXT: {
// CHECK-NEXT: "match_type" : "exact",
// CHECK-NEXT: "key" : "0x0002"
// CHECK-NEXT: }
// CHECK-NEXT: ],
// CHECK-NEXT: "action_entry" : {
// CHECK-NEXT: "action_id" : 7,
// CHECK-NEXT: "action_data" : ["0x3"]
// CHECK-NEXT: },
// CHECK-NEXT: "priority" : 2
// CHECK-NEXT: }
// CHECK-NEXT: ]
// CHECK-NEXT: },
// CHECK-NEXT: {
// The PNA idle-timeout property NOTIFY_CONTROL supports timeouts.
// CHECK-NEXT: "name" : "C.timeouts",
// CHECK-NEXT: "id" : 6,
// CHECK: "key" : [
// CHECK-NEXT: {
// CHECK-NEXT: "match_type" : "exact",
// CHECK-NEXT: "name" : "hdr.h.port",
// CHECK-NEXT: "target" : ["h", "port"],
// CHECK-NEXT: "mask" : null
// CHECK-NEXT: }
// CHECK-NEXT: ],
// CHECK-NEXT: "match_type" : "exact",
// CHECK-NEXT: "type" : "simple",
// CHECK-NEXT: "max_size" : 1024,
// CHECK-NEXT: "with_counters" : false,
// CHECK-NEXT: "support_timeout" : true,
// CHECK-NEXT: "direct_meters" : null,
// CHECK-NEXT: "action_ids" : [13, 4],
// CHECK-NEXT: "actions" : ["C.drop", "NoAction"],
// CHECK-NEXT: "base_default_next" : null,
// CHECK-NEXT: "next_tables" : {
// CHECK-NEXT: "C.drop" : null,
// CHECK-NEXT: "NoAction" : null
// CHECK-NEXT: },
// CHECK-NEXT: "default_entry" : {
// CHECK-NEXT: "action_id" : 4,
// CHECK-NEXT: "action_const" : false,
// CHECK-NEXT: "action_data" : [],
// CHECK-NEXT: "action_entry_const" : false
// CHECK-NEXT: }
// CHECK-NEXT: }
// CHECK-NEXT: ],
// CHECK-NEXT: "action_profiles" : [],
