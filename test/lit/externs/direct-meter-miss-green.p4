// REQUIRES: p4include, pna-backend
// When every action of a metered table takes the meter's colour, the
// program's store of GREEN before the table is dead and the front end
// drops it; recoding the field's stale value on a miss would hand the
// program RED (a fresh packet's 0). The keyless table in front sets the
// target's GREEN (0) instead, which the action's recoding turns into
// PNA_MeterColor_t.GREEN (1) on a miss. A table with an action that leaves
// the field alone keeps the program's value through the round trip, as
// before. Every action still starts with the target-to-program recoding.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s 2> %t/err.txt
// RUN: test ! -s %t/err.txt
// RUN: python3 -c "import json, sys; j = json.load(open(sys.argv[1])); acts = {a['id']: a for a in j['actions']}; [print('pre', t['name'], len(acts[t['action_ids'][0]]['primitives']), json.dumps(acts[t['action_ids'][0]]['primitives'][-1]['parameters'][1])) for t in j['pipelines'][0]['tables'] if t['name'].endswith('_target_colour')]; [print('first', acts[i]['name'], acts[i]['primitives'][0]['parameters'][0]['value'][1], acts[i]['primitives'][0]['parameters'][1]['value']['value']['op']) for t in j['pipelines'][0]['tables'] if t['name'] in ('C.all_police', 'C.some_police') for i in t['action_ids']]" %t/out.json | FileCheck %s
#include <core.p4>
#include <pna.p4>

header eth_t { bit<48> dst; bit<48> src; bit<16> type; }
struct headers_t { eth_t eth; }
struct meta_t { PNA_MeterColor_t c; PNA_MeterColor_t d; bit<8> seen; }

parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.eth); transition accept; }
}

control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    DirectMeter(PNA_MeterType_t.BYTES) rate;
    DirectMeter(PNA_MeterType_t.PACKETS) level;
    action police() { meta.c = rate.execute(); }
    action police_mark(bit<8> v) { meta.c = rate.execute(); meta.seen = v; }
    table all_police {
        key = { hdr.eth.dst : exact; }
        actions = { police; police_mark; }
        default_action = police();
        pna_direct_meter = rate;
    }
    action grade() { meta.d = level.execute(); }
    action skip() { meta.seen = 2; }
    table some_police {
        key = { hdr.eth.src : exact; }
        actions = { grade; skip; }
        default_action = skip();
        pna_direct_meter = level;
    }
    apply {
        meta.c = PNA_MeterColor_t.GREEN;
        all_police.apply();
        meta.d = PNA_MeterColor_t.GREEN;
        some_police.apply();
        if (meta.c == PNA_MeterColor_t.RED || meta.d == PNA_MeterColor_t.RED) {
            drop_packet();
        } else {
            send_to_port((PortId_t) 32w1);
        }
    }
}

control D(packet_out pkt, inout headers_t hdr, in meta_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.eth); }
}

PNA_NIC(P(), C(), D()) main;

// The table whose every action meters: a constant, the target's GREEN.
// CHECK:      pre tbl_all_police_0_target_colour 1 {"type": "hexstr", "value": "0x00000000"}
// The other: the program's value kept for its action that leaves the
// field alone, then program code to target code, from the field's value.
// CHECK-NEXT: pre tbl_some_police_0_target_colour 2 {"type": "expression", "value": {"type": "expression", "value": {"op": "?",
// CHECK-NEXT: first C.police meta_t.c ?
// CHECK-NEXT: first C.police_mark meta_t.c ?
// CHECK-NEXT: first C.grade meta_t.d ?
// CHECK-NEXT: first C.skip meta_t.d ?
