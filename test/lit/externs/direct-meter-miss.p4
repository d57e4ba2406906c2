// REQUIRES: p4include, pna-backend
// A direct meter writes its colour only on a hit, before the entry's
// action, yet every action of the table recodes the field from the target's
// codes: a miss would turn the program's own colour into another one. So
// each metered table is entered through a keyless table of its own whose
// constant default action turns the program's colour into the target's code
// first (GREEN 1 -> 0, YELLOW 2 -> 1, RED 0 -> 2): on a miss, the default
// action's recoding turns it back, whichever default action the control
// plane sets; on a hit, the meter overwrites it. Every edge into a metered
// table goes through that table: the pipeline's first node, a conditional's
// branch, another table's next nodes. Nothing of it reaches P4Info.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json --p4runtime-files %t/p4info.txtpb %s 2> %t/err.txt
// RUN: test ! -s %t/err.txt
// RUN: python3 -c "import json, sys; p = json.load(open(sys.argv[1]))['pipelines'][0]; print('init', p['init_table']); [print('table', t['name'], sorted(t['next_tables'].items(), key=str), t['base_default_next'], t.get('default_entry', {}).get('action_const')) for t in p['tables']]; [print('cond', c['name'], c['true_next'], c['false_next']) for c in p['conditionals']]" %t/out.json | FileCheck --check-prefix=EDGES %s
// RUN: FileCheck %s < %t/out.json
// RUN: FileCheck --check-prefix=INFO --implicit-check-not=target_colour %s < %t/p4info.txtpb
// A key on the meter's own colour field would be looked up after the new
// table has changed it: refused.
// RUN: %not %qzm-pna -DKEYED -o %t/keyed.json %s 2>&1 | FileCheck --check-prefix=KEYED %s
// RUN: test ! -e %t/keyed.json
// A key on a copy of the colour, made before the table, keeps reading the
// copy: moved onto the colour field it would be refused as above.
// RUN: %qzm-pna -DCOPY -o %t/copy.json %s 2> %t/copy-err.txt
// RUN: test ! -s %t/copy-err.txt
// RUN: python3 -c "import json, sys; p = json.load(open(sys.argv[1]))['pipelines'][0]; [print('key', t['name'], [k['target'] for k in t['key']]) for t in p['tables'] if t['name'] == 'C.first']" %t/copy.json | FileCheck --check-prefix=COPY %s
// COPY: key C.first {{.*}}['scalars', 'meta_t.copy']]
#include <core.p4>
#include <pna.p4>

header eth_t { bit<48> dst; bit<48> src; bit<16> type; }
struct headers_t { eth_t eth; }
struct meta_t {
    PNA_MeterColor_t colour; PNA_MeterColor_t level; bit<8> seen; PNA_MeterColor_t copy;
}

parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.eth); transition accept; }
}

control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    DirectMeter(PNA_MeterType_t.BYTES) dm;
    DirectMeter(PNA_MeterType_t.PACKETS) level_meter;
    action police() { meta.colour = dm.execute(); }
    action grade() { meta.level = level_meter.execute(); }
    action mark(bit<8> v) { meta.seen = v; }
    table first {
        key = {
            hdr.eth.dst: exact;
#ifdef KEYED
            meta.colour: exact;
#endif
#ifdef COPY
            meta.copy: exact;
#endif
        }
        actions = { police; mark; NoAction; }
        pna_direct_meter = dm;
        default_action = mark(3);
    }
    table second {
        key = { hdr.eth.src: exact; }
        actions = { grade; NoAction; }
        pna_direct_meter = level_meter;
        const default_action = NoAction();
    }
    table plain {
        key = { hdr.eth.type: exact; }
        actions = { mark; NoAction; }
    }
    apply {
#ifdef COPY
        meta.copy = meta.colour;
#endif
        first.apply();
        if (hdr.eth.type == 5) { meta.seen = 1; }
        second.apply();
        plain.apply();
        if (meta.colour == PNA_MeterColor_t.RED || meta.level == PNA_MeterColor_t.YELLOW) {
            hdr.eth.type = 0;
        }
    }
}

control D(packet_out pkt, inout headers_t hdr, in meta_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.eth); }
}

PNA_NIC(P(), C(), D()) main;

// The first node of the pipeline, the conditional's false branch and the
// statement's table lead to the new tables, which lead to the metered ones;
// the new tables run only their constant default action.
// EDGES:      init tbl_first_0_target_colour
// EDGES-NEXT: table tbl_first_0_target_colour [('first_0_target_colour', 'C.first')] C.first True
// EDGES-NEXT: table C.first [('C.mark', 'node_3'), ('C.police', 'node_3'), ('NoAction', 'node_3')] node_3 False
// EDGES-NEXT: table [[STATEMENT:tbl_[a-z_0-9]+]] {{\[\(}}'{{[a-z_0-9]+}}', 'tbl_second_0_target_colour')] tbl_second_0_target_colour True
// EDGES-NEXT: table tbl_second_0_target_colour [('second_0_target_colour', 'C.second')] C.second True
// EDGES-NEXT: table C.second [('C.grade', 'C.plain'), ('NoAction', 'C.plain')] C.plain True
// EDGES-NEXT: table C.plain
// EDGES-NOT:  'C.first'
// EDGES-NOT:  'C.second'
// EDGES:      cond node_3 [[STATEMENT]] tbl_second_0_target_colour
// EDGES-NOT:  C.first
// EDGES-NOT:  C.second

// The new actions, whole: the program's value kept for the actions that do
// not take the colour (mark and NoAction put it back after a hit), then
// program code to target code, on the field's width:
// colour == 1 ? 0 : (colour == 2 ? 1 : 2).
// CHECK:      "name" : "first_0_target_colour",
// CHECK-NEXT: "id" : [[FIRSTCODE:[0-9]+]],
// CHECK-NEXT: "runtime_data" : [],
// CHECK-NEXT: "primitives" : [
// CHECK-NEXT:   {
// CHECK-NEXT:     "op" : "assign",
// CHECK-NEXT:     "parameters" : [
// CHECK-NEXT:       {
// CHECK-NEXT:         "type" : "field",
// CHECK-NEXT:         "value" : ["scalars", "first_0_colour_before"]
// CHECK-NEXT:       },
// CHECK-NEXT:       {
// CHECK-NEXT:         "type" : "field",
// CHECK-NEXT:         "value" : ["scalars", "meta_t.colour"]
// CHECK-NEXT:       }
// CHECK-NEXT:     ],
// CHECK:        },
// CHECK-NEXT:   {
// CHECK-NEXT:     "op" : "assign",
// CHECK-NEXT:     "parameters" : [
// CHECK-NEXT:       {
// CHECK-NEXT:         "type" : "field",
// CHECK-NEXT:         "value" : ["scalars", "meta_t.colour"]
// CHECK-NEXT:       },
// CHECK-NEXT:       {
// CHECK-NEXT:         "type" : "expression",
// CHECK-NEXT:         "value" : {
// CHECK-NEXT:           "type" : "expression",
// CHECK-NEXT:           "value" : {
// CHECK-NEXT:             "op" : "?",
// CHECK-NEXT:             "left" : {
// CHECK-NEXT:               "type" : "hexstr",
// CHECK-NEXT:               "value" : "0x00000000"
// CHECK-NEXT:             },
// CHECK-NEXT:             "right" : {
// CHECK-NEXT:               "type" : "expression",
// CHECK-NEXT:               "value" : {
// CHECK-NEXT:                 "op" : "?",
// CHECK-NEXT:                 "left" : {
// CHECK-NEXT:                   "type" : "hexstr",
// CHECK-NEXT:                   "value" : "0x00000001"
// CHECK-NEXT:                 },
// CHECK-NEXT:                 "right" : {
// CHECK-NEXT:                   "type" : "hexstr",
// CHECK-NEXT:                   "value" : "0x00000002"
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
// CHECK-NEXT:                       "value" : "0x00000002"
// CHECK-NEXT:                     }
// CHECK-NEXT:                   }
// CHECK-NEXT:                 }
// CHECK-NEXT:               }
// CHECK-NEXT:             },
// CHECK-NEXT:             "cond" : {
// CHECK-NEXT:               "type" : "expression",
// CHECK-NEXT:               "value" : {
// CHECK-NEXT:                 "op" : "==",
// CHECK-NEXT:                 "left" : {
// CHECK-NEXT:                   "type" : "field",
// CHECK-NEXT:                   "value" : ["scalars", "meta_t.colour"]
// CHECK-NEXT:                 },
// CHECK-NEXT:                 "right" : {
// CHECK-NEXT:                   "type" : "hexstr",
// CHECK-NEXT:                   "value" : "0x00000001"
// CHECK-NEXT:                 }
// CHECK-NEXT:               }
// CHECK-NEXT:             }
// CHECK-NEXT:           }
// CHECK-NEXT:         }
// CHECK-NEXT:       }
// CHECK-NEXT:     ],
// CHECK:      "name" : "second_0_target_colour",
// CHECK-NEXT: "id" : [[SECONDCODE:[0-9]+]],
// CHECK:          "value" : ["scalars", "meta_t.level"]
// The new table: keyless, one constant default action, no meter.
// CHECK:      "name" : "tbl_first_0_target_colour",
// CHECK-NEXT: "id" : {{[0-9]+}},
// CHECK-NEXT: "source_info" : {
// CHECK-NEXT:   "filename" : "{{.*}}direct-meter-miss.p4",
// CHECK-NEXT:   "line" : 49,
// CHECK:      "key" : [],
// CHECK-NEXT: "match_type" : "exact",
// CHECK-NEXT: "type" : "simple",
// CHECK-NEXT: "max_size" : 1024,
// CHECK-NEXT: "with_counters" : false,
// CHECK-NEXT: "support_timeout" : false,
// CHECK-NEXT: "direct_meters" : null,
// CHECK-NEXT: "action_ids" : {{\[}}[[FIRSTCODE]]],
// CHECK-NEXT: "actions" : ["first_0_target_colour"],
// CHECK-NEXT: "base_default_next" : "C.first",
// CHECK-NEXT: "next_tables" : {
// CHECK-NEXT:   "first_0_target_colour" : "C.first"
// CHECK-NEXT: },
// CHECK-NEXT: "default_entry" : {
// CHECK-NEXT:   "action_id" : [[FIRSTCODE]],
// CHECK-NEXT:   "action_const" : true,
// CHECK-NEXT:   "action_data" : [],
// CHECK-NEXT:   "action_entry_const" : true
// CHECK-NEXT: }
// CHECK:      "name" : "C.first",
// CHECK:      "direct_meters" : "C.dm",
// CHECK:      "name" : "tbl_second_0_target_colour",
// CHECK:      "action_ids" : {{\[}}[[SECONDCODE]]],
// CHECK:      "name" : "C.second",
// CHECK:      "direct_meters" : "C.level_meter",

// INFO: tables {
// INFO:   name: "C.first"
// INFO:   name: "C.second"

// KEYED: error: meta.colour: table C.first cannot match on the field where its own direct meter writes its colour on this target
