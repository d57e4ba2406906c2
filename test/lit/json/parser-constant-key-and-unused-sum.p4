// REQUIRES: p4include, pna-backend
// Two parser states the NIC's loader once refused: a select key with a
// constant part (a transition key reads fields only, so the constant is set
// into a temporary first, and the case's value still joins both parts), and
// an InternetChecksum `get()` whose result nobody takes (no operation at
// all, where an operation without "op" was written).
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s 2>&1 | FileCheck --allow-empty --check-prefix=QUIET %s
// QUIET-NOT: {{warning:|error:}}
// RUN: python3 -c "import json,sys; d=json.load(open(sys.argv[1])); [print(s['name'], json.dumps(s['parser_ops']), json.dumps(s['transition_key']), json.dumps([t['value'] for t in s['transitions']])) for s in d['parsers'][0]['parse_states']]" %t/out.json | FileCheck %s
// CHECK: start [{"parameters": [{"type": "regular", "value": "h"}], "op": "extract"}, {"parameters": [{"type": "field", "value": ["scalars", "[[TMP:.*]]"]}, {"type": "hexstr", "value": "0x03"}], "op": "set"}] [{"type": "field", "value": ["h", "a"]}, {"type": "field", "value": ["scalars", "[[TMP]]"]}] ["0x0103", "0x0203", null]
// CHECK-NEXT: sum [{"parameters": [{"op": "_InternetChecksum_clear", {{.*}}}], "op": "primitive"}] [] [null]
#include <core.p4>
#include <pna.p4>

header h_t { bit<8> a; bit<16> c; }
struct headers_t { h_t h; }
struct meta_t { bit<8> x; }

parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    InternetChecksum() ck;
    state start {
        pkt.extract(hdr.h);
        transition select(hdr.h.a, 8w3) { (1, 3): sum; (2, 3): accept; default: accept; }
    }
    state sum {
        ck.clear();
        ck.get();
        transition accept;
    }
}
control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    apply { }
}
control D(packet_out pkt, inout headers_t hdr, in meta_t meta, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}
PNA_NIC(P(), C(), D()) main;
