// REQUIRES: p4include, pna-backend
// A SelectByDirection whose result nobody reads: the mid end drops the dead
// write and leaves the call alone as a statement, which the lowering to
// "?" once met (an internal error). The pure call does nothing: both
// programs compile, and no primitive is left of the dead writes.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/exit.json %s 2>&1 | FileCheck --allow-empty --check-prefix=CLEAN %s
// RUN: %qzm-pna -DOVERWRITTEN -o %t/twice.json %s 2>&1 | FileCheck --allow-empty --check-prefix=CLEAN %s
// CLEAN-NOT: Compiler Bug
// RUN: python3 -c "import json,sys; d=json.load(open(sys.argv[1])); print([q['parameters'][1]['value']['value']['left'] for a in d['actions'] for q in a['primitives'] if q['parameters'][0]['value'] == ['eth', 'type']])" %t/twice.json | FileCheck --check-prefix=TWICE %s
// TWICE: [{'type': 'hexstr', 'value': '0x0004'}]
#include <core.p4>
#include <pna.p4>

header eth_t { bit<48> dst; bit<48> src; bit<16> type; }
struct headers_t { eth_t eth; }
struct meta_t { bool net; bit<8> mark; }

parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.eth); transition accept; }
}
control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    action mark(bit<8> fromNet, bit<8> fromHost) {
        meta.mark = SelectByDirection(meta.net, fromNet, fromHost);
    }
    table marks {
        key = { hdr.eth.type : exact; }
        actions = { mark; NoAction; }
        default_action = NoAction();
    }
    apply {
#ifdef OVERWRITTEN
        hdr.eth.type = SelectByDirection(meta.net, 16w2, 16w1);
        hdr.eth.type = SelectByDirection(meta.net, 16w4, 16w3);
#else
        exit;
#endif
        marks.apply();
    }
}
control D(packet_out pkt, inout headers_t hdr, in meta_t meta, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.eth); }
}
PNA_NIC(P(), C(), D()) main;
