// REQUIRES: p4include, pna-backend
// A signed select key with a range in one case, and a value set of the
// key's type in another: the value set cannot follow the key to its bit
// patterns, so the key keeps its type and the range becomes signed masks,
// on a single key and in a tuple. The patterns are those of the unsigned
// lowering.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s 2>&1 | FileCheck --allow-empty --implicit-check-not=error: --implicit-check-not=warning: %s
// RUN: python3 -c "import json,sys; [print(s['name'], t['type'], t['value'], t['mask'], t['next_state']) for s in json.load(open(sys.argv[1]))['parsers'][0]['parse_states'] for t in s['transitions']]" %t/out.json | FileCheck --check-prefix=JSON %s
// JSON:      start parse_vset P.pvs1 None one
// JSON-NEXT: start hexstr 0xfffb None two
// JSON-NEXT: start hexstr 0xfffc 0xfffc two
// JSON-NEXT: start hexstr 0x0000 0xfffc two
// JSON-NEXT: start hexstr 0x0004 0xfffe two
// JSON-NEXT: start default None None pair
// JSON-NEXT: pair parse_vset P.pvs2 None one
// JSON-NEXT: pair hexstr 0xfd07 None two
// JSON-NEXT: pair hexstr 0xfe07 0xfeff two
// JSON-NEXT: pair hexstr 0x0007 0xfeff two
// JSON-NEXT: pair hexstr 0x0207 None two
// JSON-NEXT: pair hexstr 0x0500 0xff00 one
// JSON-NEXT: pair default None None None
#include <core.p4>
#include <pna.p4>

header h_t { int<16> w; int<8> a; bit<8> c; bit<8> seen; }
struct headers_t { h_t h; }
struct meta_t { bit<8> m; }
struct k_t { int<8> a; bit<8> c; }

parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    value_set<int<16>>(4) pvs1;
    value_set<k_t>(4) pvs2;
    state start {
        pkt.extract(hdr.h);
        transition select(hdr.h.w) { pvs1: one; -5 .. 5: two; default: pair; }
    }
    state pair {
        transition select(hdr.h.a, hdr.h.c) {
            pvs2: one;
            (-3 .. 2, 7): two;
            (5, _): one;
            default: accept;
        }
    }
    state one { hdr.h.seen = 1; transition accept; }
    state two { hdr.h.seen = 2; transition accept; }
}
control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    apply { }
}
control D(packet_out pkt, inout headers_t hdr, in meta_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}
PNA_NIC(P(), C(), D()) main;
