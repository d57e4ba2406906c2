// REQUIRES: p4include, pna-backend
// The target's direct meter writes its own colour codes (GREEN 0, YELLOW 1,
// RED 2) into the destination on a hit, before the action: every action of
// the metered table, NoAction too, starts by recoding the field into
// PNA_MeterColor_t (RED 0, GREEN 1, YELLOW 2), on the field's width. The
// other table's actions are left alone.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s 2> %t/err.txt
// RUN: test ! -s %t/err.txt
// RUN: FileCheck %s < %t/out.json
// At -O0 actions are not copied per table: the one both tables run is
// copied for the metered table only, under its own name; the other table
// keeps the original.
// RUN: %qzm-pna -O0 -o %t/o0.json %s 2> %t/o0-err.txt
// RUN: FileCheck --check-prefix=SHARED %s < %t/o0.json
#include <core.p4>
#include <pna.p4>

header eth_t { bit<48> dst; bit<48> src; bit<16> type; }
struct headers_t { eth_t eth; }
struct meta_t { PNA_MeterColor_t colour; bit<8> seen; }

parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.eth); transition accept; }
}

control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    DirectMeter(PNA_MeterType_t.BYTES) dm;
    action police() { meta.colour = dm.execute(); }
    action mark(bit<8> v) { meta.seen = v; }
    table metered {
        key = { hdr.eth.dst: exact; }
        actions = { police; mark; NoAction; }
        pna_direct_meter = dm;
        default_action = NoAction();
    }
    table plain {
        key = { hdr.eth.src: exact; }
        actions = { mark; NoAction; }
    }
    apply {
        metered.apply();
        plain.apply();
        if (meta.colour == PNA_MeterColor_t.RED) { hdr.eth.type = 0; }
    }
}

control D(packet_out pkt, inout headers_t hdr, in meta_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.eth); }
}

PNA_NIC(P(), C(), D()) main;

// CHECK:      "meter_arrays" : [
// CHECK:          "name" : "C.dm",
// CHECK:          "result_target" : ["scalars", "meta_t.colour"]
// The recoding, whole: colour == 0 ? 1 : (colour == 1 ? 2 : 0).
// CHECK:      "actions" : [
// CHECK-NEXT:   {
// CHECK-NEXT:     "name" : "NoAction",
// CHECK-NEXT:     "id" : [[NOACTION:[0-9]+]],
// CHECK-NEXT:     "runtime_data" : [],
// CHECK-NEXT:     "primitives" : [
// CHECK-NEXT:       {
// CHECK-NEXT:         "op" : "assign",
// CHECK-NEXT:         "parameters" : [
// CHECK-NEXT:           {
// CHECK-NEXT:             "type" : "field",
// CHECK-NEXT:             "value" : ["scalars", "meta_t.colour"]
// CHECK-NEXT:           },
// CHECK-NEXT:           {
// CHECK-NEXT:             "type" : "expression",
// CHECK-NEXT:             "value" : {
// CHECK-NEXT:               "type" : "expression",
// CHECK-NEXT:               "value" : {
// CHECK-NEXT:                 "op" : "?",
// CHECK-NEXT:                 "left" : {
// CHECK-NEXT:                   "type" : "hexstr",
// CHECK-NEXT:                   "value" : "0x00000001"
// CHECK-NEXT:                 },
// CHECK-NEXT:                 "right" : {
// CHECK-NEXT:                   "type" : "expression",
// CHECK-NEXT:                   "value" : {
// CHECK-NEXT:                     "op" : "?",
// CHECK-NEXT:                     "left" : {
// CHECK-NEXT:                       "type" : "hexstr",
// CHECK-NEXT:                       "value" : "0x00000002"
// CHECK-NEXT:                     },
// CHECK-NEXT:                     "right" : {
// CHECK-NEXT:                       "type" : "hexstr",
// CHECK-NEXT:                       "value" : "0x00000000"
// CHECK-NEXT:                     },
// CHECK-NEXT:                     "cond" : {
// CHECK-NEXT:                       "type" : "expression",
// CHECK-NEXT:                       "value" : {
// CHECK-NEXT:                         "op" : "==",
// CHECK-NEXT:                         "left" : {
// CHECK-NEXT:                           "type" : "field",
// CHECK-NEXT:                           "value" : ["scalars", "meta_t.colour"]
// CHECK-NEXT:                         },
// CHECK-NEXT:                         "right" : {
// CHECK-NEXT:                           "type" : "hexstr",
// CHECK-NEXT:                           "value" : "0x00000001"
// CHECK-NEXT:                         }
// CHECK-NEXT:                       }
// CHECK-NEXT:                     }
// CHECK-NEXT:                   }
// CHECK-NEXT:                 },
// CHECK-NEXT:                 "cond" : {
// CHECK-NEXT:                   "type" : "expression",
// CHECK-NEXT:                   "value" : {
// CHECK-NEXT:                     "op" : "==",
// CHECK-NEXT:                     "left" : {
// CHECK-NEXT:                       "type" : "field",
// CHECK-NEXT:                       "value" : ["scalars", "meta_t.colour"]
// CHECK-NEXT:                     },
// CHECK-NEXT:                     "right" : {
// CHECK-NEXT:                       "type" : "hexstr",
// CHECK-NEXT:                       "value" : "0x00000000"
// CHECK-NEXT:                     }
// CHECK-NEXT:                   }
// CHECK-NEXT:                 }
// CHECK-NEXT:               }
// CHECK-NEXT:             }
// CHECK-NEXT:           }
// CHECK-NEXT:         ],
// CHECK-NEXT:         "source_info" : {
// CHECK-NEXT:           "filename" : "{{.*}}direct-meter-colour.p4",
// CHECK-NEXT:           "line" : 31,
// CHECK-NEXT:           "column" : 22,
// CHECK-NEXT:           "source_fragment" : "meta.colour"
// CHECK-NEXT:         }
// CHECK-NEXT:       },
// An action that does not take the colour then puts back the program's
// value, kept before the table: the target writes its colour on every hit.
// CHECK-NEXT:       {
// CHECK-NEXT:         "op" : "assign",
// CHECK-NEXT:         "parameters" : [
// CHECK-NEXT:           {
// CHECK-NEXT:             "type" : "field",
// CHECK-NEXT:             "value" : ["scalars", "meta_t.colour"]
// CHECK-NEXT:           },
// CHECK-NEXT:           {
// CHECK-NEXT:             "type" : "field",
// CHECK-NEXT:             "value" : ["scalars", "metered_0_colour_before"]
// CHECK-NEXT:           }
// CHECK-NEXT:         ],
// CHECK:            "source_fragment" : "meta.colour"
// CHECK-NEXT:         }
// CHECK-NEXT:       }
// CHECK-NEXT:     ]
// CHECK-NEXT:   },
// The other table's NoAction is its own and stays empty.
// CHECK-NEXT:   {
// CHECK-NEXT:     "name" : "NoAction",
// CHECK-NEXT:     "id" : [[PLAINNOACTION:[0-9]+]],
// CHECK-NEXT:     "runtime_data" : [],
// CHECK-NEXT:     "primitives" : []
// The execute itself writes nothing: the table runs the meter.
// CHECK:          "name" : "C.police",
// CHECK-NEXT:     "id" : [[POLICE:[0-9]+]],
// CHECK-NEXT:     "runtime_data" : [],
// CHECK-NEXT:     "primitives" : [
// CHECK-NEXT:       {
// CHECK-NEXT:         "op" : "assign",
// CHECK-NEXT:         "parameters" : [
// CHECK-NEXT:           {
// CHECK-NEXT:             "type" : "field",
// CHECK-NEXT:             "value" : ["scalars", "meta_t.colour"]
// CHECK:                "source_fragment" : "meta.colour"
// CHECK-NEXT:         }
// CHECK-NEXT:       }
// CHECK-NEXT:     ]
// CHECK-NEXT:   },
// An action that does not meter is recoded too, ahead of its own body.
// CHECK-NEXT:   {
// CHECK-NEXT:     "name" : "C.mark",
// CHECK-NEXT:     "id" : [[MARK:[0-9]+]],
// CHECK:          "primitives" : [
// CHECK-NEXT:       {
// CHECK-NEXT:         "op" : "assign",
// CHECK-NEXT:         "parameters" : [
// CHECK-NEXT:           {
// CHECK-NEXT:             "type" : "field",
// CHECK-NEXT:             "value" : ["scalars", "meta_t.colour"]
// CHECK:                  "value" : ["scalars", "meta_t.seen"]
// CHECK:          "name" : "C.mark",
// CHECK-NEXT:     "id" : [[PLAINMARK:[0-9]+]],
// CHECK:          "primitives" : [
// CHECK-NEXT:       {
// CHECK-NEXT:         "op" : "assign",
// CHECK-NEXT:         "parameters" : [
// CHECK-NEXT:           {
// CHECK-NEXT:             "type" : "field",
// CHECK-NEXT:             "value" : ["scalars", "meta_t.seen"]
// CHECK:          "name" : "C.metered",
// CHECK:          "direct_meters" : "C.dm",
// CHECK-NEXT:     "action_ids" : {{\[}}[[POLICE]], [[MARK]], [[NOACTION]]],
// CHECK:            "action_id" : [[NOACTION]],
// CHECK:          "name" : "C.plain",
// CHECK:          "direct_meters" : null,
// CHECK-NEXT:     "action_ids" : {{\[}}[[PLAINMARK]], [[PLAINNOACTION]]],

// SHARED:      "name" : "C.mark",
// SHARED-NEXT: "id" : [[ORIGINAL:[0-9]+]],
// SHARED:      "primitives" : [
// SHARED-NEXT:   {
// SHARED-NEXT:     "op" : "assign",
// SHARED-NEXT:     "parameters" : [
// SHARED-NEXT:       {
// SHARED-NEXT:         "type" : "field",
// SHARED-NEXT:         "value" : ["scalars", "meta_t.seen"]
// SHARED:      "name" : "C.mark",
// SHARED-NEXT: "id" : [[COPY:[0-9]+]],
// SHARED:      "primitives" : [
// SHARED-NEXT:   {
// SHARED-NEXT:     "op" : "assign",
// SHARED-NEXT:     "parameters" : [
// SHARED-NEXT:       {
// SHARED-NEXT:         "type" : "field",
// SHARED-NEXT:         "value" : ["scalars", "meta_t.colour"]
// SHARED:                "value" : ["scalars", "meta_t.seen"]
// SHARED:      "name" : "C.metered",
// SHARED:      "action_ids" : {{\[[0-9]+}}, [[COPY]], {{[0-9]+}}],
// SHARED:      "name" : "C.plain",
// SHARED:      "action_ids" : {{\[}}[[ORIGINAL]], {{[0-9]+}}],
