// REQUIRES: p4include, pna-backend
// An InternetChecksum declared at the top level belongs to no block: the
// blocks that call it decide. Called in the main parser and the main
// deparser only, it is converted; a call in the main control is refused,
// at that call, and nothing is written.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/ok.json %s 2> %t/ok.txt
// RUN: test ! -s %t/ok.txt
// RUN: %veska-json-check %t/ok.json
// RUN: python3 -c "import json, sys; d = json.load(open(sys.argv[1])); print([(x['name'], x['type']) for x in d['extern_instances']]); [print(o['parameters'][0]['op'], json.dumps(o['parameters'][0]['parameters'])) for s in d['parsers'][0]['parse_states'] for o in s['parser_ops'] if o['op'] == 'primitive']; [print(p['op'], json.dumps(p['parameters'])) for p in d['deparsers'][0]['primitives']]" %t/ok.json | FileCheck %s
// CHECK: [('ck', 'InternetChecksum')]
// CHECK-NEXT: _InternetChecksum_clear [{"type": "extern", "value": "ck"}]
// CHECK-NEXT: _InternetChecksum_add [{"type": "extern", "value": "ck"}, {"type": "field_list", "value": [{"type": "field", "value": ["h", "c"]}, {"type": "field", "value": ["h", "d"]}]}]
// CHECK-NEXT: _InternetChecksum_get [{"type": "extern", "value": "ck"}, {"type": "field", "value": ["scalars", "meta_t.r"]}]
// CHECK-NEXT: _InternetChecksum_clear [{"type": "extern", "value": "ck"}]
// CHECK-NEXT: _InternetChecksum_add [{"type": "extern", "value": "ck"}, {"type": "field_list", "value": [{"type": "field", "value": ["h", "d"]}]}]
// CHECK-NEXT: _InternetChecksum_get [{"type": "extern", "value": "ck"}, {"type": "field", "value": ["h", "c"]}]
// RUN: %not %qzm-pna -DCONTROL -o %t/control.json %s 2> %t/control.txt
// RUN: test ! -e %t/control.json
// RUN: FileCheck --check-prefix=CONTROL --implicit-check-not=error: %s < %t/control.txt
// A list argument is quoted as written, not as the temporaries it becomes.
// RUN: %not %qzm-pna -DLIST -o %t/list.json %s 2>&1 | FileCheck --check-prefix=LIST --implicit-check-not=error: %s
#include <core.p4>
#include <pna.p4>
header h_t { bit<16> c; bit<16> d; }
struct headers_t { h_t h; }
struct meta_t { bit<16> r; }
InternetChecksum() ck;
parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); ck.add(hdr.h); meta.r = ck.get(); transition accept; }
}
control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    apply {
#ifdef CONTROL
        ck.add(hdr.h.d);
// CONTROL: checksum-top-level.p4([[#@LINE-1]]): [--Werror=unsupported] error: ck.add(hdr.h.d): not supported in pipeline on this target
#endif
#ifdef LIST
        ck.add({hdr.h.c, hdr.h.d});
// LIST: checksum-top-level.p4([[#@LINE-1]]): [--Werror=unsupported] error: ck.add({hdr.h.c, hdr.h.d}): not supported in pipeline on this target
#endif
        hdr.h.d = meta.r;
    }
}
control D(packet_out pkt, inout headers_t hdr, in meta_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { ck.clear(); ck.add(hdr.h.d); hdr.h.c = ck.get(); pkt.emit(hdr.h); }
}
PNA_NIC(P(), C(), D()) main;
