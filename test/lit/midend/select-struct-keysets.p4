// REQUIRES: p4include, pna-backend
// A struct value as a whole keyset is matched field by field against the
// select list: a struct constant, a cast struct literal, a nested struct
// constant's sub-struct and a whole nested struct constant (fields written
// out of order) all give one value per key, and a bool field is a bit.
// With constant select keys the same values fold the select away, field by
// field, to the state of the first case that matches.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s 2>&1 | FileCheck --allow-empty --implicit-check-not=error: --implicit-check-not=warning: %s
// RUN: %veska-json-check %t/out.json
// RUN: python3 -c "import json, sys; d = json.load(open(sys.argv[1])); [print(s['name'], *[(t['value'], t['mask'], t['next_state']) for t in s['transitions']]) for s in d['parsers'][0]['parse_states']]" %t/out.json | FileCheck --check-prefix=JSON %s
// RUN: python3 -c "import json, sys; d = json.load(open(sys.argv[1])); [print(s['name'], *[o['parameters'][1]['value'] for o in s['parser_ops'] if o['op'] == 'set']) for s in d['parsers'][0]['parse_states'] if s['name'] == 'folded']" %t/out.json | FileCheck --check-prefix=FOLDED %s
// FOLDED: folded 0xfd{{$}}
// RUN: %qzm-pna -O0 -o %t/o0.json %s
// RUN: python3 -c "import json, sys; d = json.load(open(sys.argv[1])); [print(s['name'], *[(t['value'], t['mask'], t['next_state']) for t in s['transitions']]) for s in d['parsers'][0]['parse_states']]" %t/o0.json | FileCheck --check-prefix=JSON %s
// JSON: start ('0x0102', None, 'one') ('0x0506', None, 'two') (None, None, 'nested')
// JSON: nested ('0x0304', None, 'one') (None, None, 'whole')
// JSON: whole ('0x090304', None, 'one') ('0x050607', None, 'two') (None, None, 'flag')
// JSON: flag ('0x0108', None, 'one') (None, None, 'folded')
// JSON: folded (None, None, None)
#include <core.p4>
#include <pna.p4>
header h_t { bit<8> a; bit<8> b; bit<8> c; }
struct headers_t { h_t h; }
struct meta_t { }
struct pair_t { bit<8> x; bit<8> y; }
struct outer_t { bit<8> x; pair_t s; }
struct flag_t { bool f; bit<8> y; }
const pair_t KS = { 1, 2 };
const outer_t KN = { 9, { 3, 4 } };
parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.h);
        transition select(hdr.h.a, hdr.h.b) {
            KS: one;
            (pair_t){5, 6}: two;
            default: nested;
        }
    }
    state nested {
        transition select(hdr.h.b, hdr.h.c) {
            KN.s: one;
            default: whole;
        }
    }
    state whole {
        transition select(hdr.h.a, hdr.h.b, hdr.h.c) {
            KN: one;
            (outer_t){ s = { y = 7, x = 6 }, x = 5 }: two;
            default: flag;
        }
    }
    state flag {
        transition select(hdr.h.a == 1, hdr.h.c) {
            (flag_t){ true, 8 }: one;
            default: folded;
        }
    }
    state folded {
        transition select(8w1, 8w2) {
            (pair_t){ 2, 1 }: two;
            (pair_t){ y = 2, x = 1 }: deep;
        }
    }
    state deep {
        transition select(8w9, 8w3, 8w4) {
            (outer_t){ 9, { 4, 3 } }: two;
            KN: last;
        }
    }
    state last {
        transition select(true, 8w8) {
            (flag_t){ false, 8 }: two;
            (flag_t){ true, 8 }: three;
        }
    }
    state one { hdr.h.a = 0xff; transition accept; }
    state three { hdr.h.c = 0xfd; transition accept; }
    state two { hdr.h.a = 0xfe; transition accept; }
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
