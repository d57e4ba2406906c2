// REQUIRES: p4include, pna-backend
// The keyless table that enters a metered table, and its action, take names
// the program's own tables and actions do not have: a table whose
// control-plane name is the one the compiler would pick keeps it (the
// target's tables share one namespace), and so does an action (the target's
// control client finds actions by name).
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/plain.json %s
// RUN: %qzm-pna -DTABLE='".tbl_first_0_target_colour"' -o %t/table.json %s
// RUN: %veska-json-check %t/table.json
// RUN: %qzm-pna -DACTION='".first_0_target_colour"' -o %t/action.json %s
// RUN: %veska-json-check %t/action.json
// RUN: python3 -c "import json, sys; [print(sorted(t['name'] for t in json.load(open(f))['pipelines'][0]['tables']), sorted(a['name'] for a in json.load(open(f))['actions'] if 'colour' in a['name'])) for f in sys.argv[1:]]" %t/plain.json %t/table.json %t/action.json | FileCheck %s
// CHECK:      ['C.first', 'tbl_first_0_target_colour'] ['first_0_target_colour']
// CHECK-NEXT: ['C.first', 'tbl_first_0_target_colour', 'tbl_first_0_target_colour_0'] ['first_0_target_colour']
// CHECK-NEXT: ['C.first', 'tbl_first_0_target_colour_0', 'tbl_other'] ['first_0_target_colour', 'first_0_target_colour_0']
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
    table first {
        key = { hdr.eth.dst: exact; }
        actions = { police; mark; NoAction; }
        pna_direct_meter = dm;
        default_action = mark(3);
    }
#ifdef TABLE
    @name(TABLE) table plain { key = { hdr.eth.type: exact; } actions = { mark; } }
#endif
#ifdef ACTION
    @name(ACTION) action other(bit<8> v) { meta.seen = v; }
#endif
    apply {
        first.apply();
#ifdef TABLE
        plain.apply();
#endif
#ifdef ACTION
        other(4);
#endif
    }
}

control D(packet_out pkt, inout headers_t hdr, in meta_t meta, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.eth); }
}

PNA_NIC(P(), C(), D()) main;
