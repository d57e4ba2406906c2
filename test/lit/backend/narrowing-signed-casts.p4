// REQUIRES: p4include, pna-backend
// A signed value narrowed by one bit, or to any width, compiles without a
// word about a constant the program never wrote, and is written as the
// value masked to the new width, then brought into the new type's range.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s 2> %t/err.txt
// RUN: test ! -s %t/err.txt
// RUN: python3 -c "import json, sys; [print(json.dumps(p['parameters'][1], separators=(',', ':'))) for a in json.load(open(sys.argv[1]))['actions'] for p in a['primitives'] if p['op'] == 'assign']" %t/out.json | FileCheck %s
// CHECK: {"type":"expression","value":{"type":"expression","value":{"op":"two_comp_mod","left":{"type":"expression","value":{"op":"&","left":{"type":"field","value":["h","s8"]},"right":{"type":"hexstr","value":"0x7f"}}},"right":{"type":"hexstr","value":"0x7"}}}}
// CHECK-NEXT: {"type":"expression","value":{"type":"expression","value":{"op":"two_comp_mod","left":{"type":"expression","value":{"op":"&","left":{"type":"field","value":["h","s65"]},"right":{"type":"hexstr","value":"0x00ffffffffffffffff"}}},"right":{"type":"hexstr","value":"0x40"}}}}
// CHECK-NEXT: {"type":"expression","value":{"type":"expression","value":{"op":"two_comp_mod","left":{"type":"expression","value":{"op":"&","left":{"type":"field","value":["h","s16"]},"right":{"type":"hexstr","value":"0x00ff"}}},"right":{"type":"hexstr","value":"0x8"}}}}
#include <core.p4>
#include <pna.p4>

header h_t { int<8> s8; int<65> s65; int<16> s16; int<7> r7; int<64> r64; int<8> r8; bit<8> pad; }
struct headers_t { h_t h; }
struct meta_t { bit<8> x; }

parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}

control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    apply {
        hdr.h.r7 = (int<7>)hdr.h.s8;
        hdr.h.r64 = (int<64>)hdr.h.s65;
        hdr.h.r8 = (int<8>)hdr.h.s16;
    }
}

control D(packet_out pkt, inout headers_t hdr, in meta_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}

PNA_NIC(P(), C(), D()) main;
