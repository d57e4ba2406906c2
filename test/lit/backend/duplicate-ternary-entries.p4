// Ternary entries are written as the bits their masks keep, so two entries
// that differ in masked-off bits only (0x13 &&& 0x0f and 0x03 &&& 0x0f) have
// one key: the later never matches, and is left out with the warning that
// other entries of one key get.
// REQUIRES: p4include, pna-backend
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s 2>&1 | FileCheck --check-prefix=WARN %s
// RUN: %veska-json-check %t/out.json
// RUN: python3 -c "import json, sys; [print(k) for t in json.load(open(sys.argv[1]))['pipelines'][0]['tables'] for e in t.get('entries', []) for k in e['match_key']]" %t/out.json | FileCheck %s
// WARN: duplicate-ternary-entries.p4([[# @LINE+25]]): [--Wwarn=unreachable] warning: this entry never matches, as an earlier one has its key: it is left out, since this target refuses two entries with one key
// CHECK:      {'match_type': 'ternary', 'key': '0x03', 'mask': '0x0f'}
// CHECK-NEXT: {'match_type': 'ternary', 'key': '0x00', 'mask': '0xf0'}
// CHECK-NOT:  {{.}}
// Given priorities, the front end puts the entry of the higher one first,
// though it is written later: the warning says so.
// RUN: %qzm-pna -DPRIORITY -o %t/priority.json %s 2>&1 | FileCheck --check-prefix=PRIORITY %s
#include <core.p4>
#include <pna.p4>
header h_t { bit<8> a; bit<8> b; }
struct headers_t { h_t h; }
struct metadata_t { }
parser P(packet_in pkt, out headers_t hdr, inout metadata_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}
control C(inout headers_t hdr, inout metadata_t meta,
          in pna_main_input_metadata_t istd, inout pna_main_output_metadata_t ostd) {
    action set(bit<8> v) { hdr.h.b = v; }
    table t {
        key = { hdr.h.a : ternary; }
        actions = { set; }
#ifndef PRIORITY
        const entries = {
            0x13 &&& 0x0f : set(1);
            0x03 &&& 0x0f : set(2);
            0x04 &&& 0xf0 : set(3);
        }
#else
        entries = {
// PRIORITY: duplicate-ternary-entries.p4([[# @LINE+3]]): [--Wwarn=unreachable] warning: this entry never matches, as a later one of higher priority has its key: it is left out, since this target refuses two entries with one key
// PRIORITY: duplicate-ternary-entries.p4([[# @LINE+3]])
// PRIORITY-NEXT: {{^}}            priority=2: 0x03 &&& 0x0f : set(2);
            priority=1: 0x13 &&& 0x0f : set(1);
            priority=2: 0x03 &&& 0x0f : set(2);
        }
#endif
    }
    apply { t.apply(); }
}
control D(packet_out pkt, inout headers_t hdr, in metadata_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}
PNA_NIC(P(), C(), D()) main;
