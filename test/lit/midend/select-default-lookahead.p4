// REQUIRES: p4include
// A select whose only case is the default still evaluates its key: a
// lookahead there ends the parser with PacketTooShort when the packet is
// shorter. Merged with the state it leads to, the state lost its select
// and so the lookahead; it stays now, as an operation before the extract.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s 2>&1 | FileCheck --allow-empty --check-prefix=QUIET %s
// QUIET-NOT: {{warning:|error:}}
// RUN: python3 -c "import json,sys; [print(s['name'], o['op'], json.dumps(o['parameters'])) for s in json.load(open(sys.argv[1]))['parsers'][0]['parse_states'] for o in s['parser_ops']]" %t/out.json | FileCheck %s
// CHECK:      start set [{"type": "field", "value": ["scalars", "tmp_0"]}, {"type": "lookahead", "value": [0, 16]}]
// CHECK-NEXT: start extract [{"type": "regular", "value": "h"}]
#include <core.p4>
#include <pna.p4>

header h_t { bit<8> a; }
struct headers_t { h_t h; h_t o; }
struct meta_t { }

parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start {
        transition select(pkt.lookahead<bit<16>>()) {
            default: s1;
        }
    }
    state s1 { pkt.extract(hdr.h); transition accept; }
}
control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    apply {
        hdr.o.setValid();
        hdr.o.a = 0;
        if (istd.parser_error == error.PacketTooShort) { hdr.o.a = 1; }
    }
}
control D(packet_out pkt, inout headers_t hdr, in meta_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.o); pkt.emit(hdr.h); }
}
PNA_NIC(P(), C(), D()) main;
