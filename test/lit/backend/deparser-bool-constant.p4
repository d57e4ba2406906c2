// REQUIRES: p4include, pna-backend
// A deparser writes constants into headers before emitting them; a bool
// constant is written as its bit, as an integer one is.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s 2> %t/err.txt
// RUN: test ! -s %t/err.txt
// RUN: %veska-json-check %t/out.json
// RUN: python3 -c "import json, sys; [print(p['op'], json.dumps(p['parameters'])) for p in json.load(open(sys.argv[1]))['deparsers'][0]['primitives']]" %t/out.json | FileCheck %s
// CHECK: assign [{"type": "field", "value": ["f", "seen"]}, {"type": "expression", {{.*}}"op": "b2d", "left": null, "right": {"type": "bool", "value": true}
// CHECK-NEXT: assign [{"type": "field", "value": ["f", "pad"]}, {"type": "hexstr", "value": "0x05"}]
// CHECK-NOT: assign
#include <core.p4>
#include <pna.p4>

header flag_t { bool seen; bit<7> pad; }
struct H { flag_t f; }
struct M { }

parser P(packet_in pkt, out H hdr, inout M m, in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.f); transition accept; }
}

control C(inout H hdr, inout M m, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    apply { }
}

control D(packet_out pkt, inout H hdr, in M m, in pna_main_output_metadata_t ostd) {
    apply {
        hdr.f.seen = true;
        hdr.f.pad = 5;
        pkt.emit(hdr.f);
    }
}

PNA_NIC(P(), C(), D()) main;
