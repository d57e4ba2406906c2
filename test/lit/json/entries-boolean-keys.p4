// REQUIRES: p4include, pna-backend
// Entries give a boolean key (a validity, a bool field) true or false,
// whatever its match kind: the target holds it as one bit, 1 or 0, and an
// optional key is written as ternary with all its bits cared for.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s 2>&1 | FileCheck --allow-empty --implicit-check-not={{.}} %s
// RUN: python3 -c "import json, sys; [print(k) for t in json.load(open(sys.argv[1]))['pipelines'][0]['tables'] for e in t.get('entries', []) for k in e['match_key']]" %t/out.json | FileCheck --check-prefix=KEYS %s
// KEYS: {'match_type': 'exact', 'key': '0x01'}
// KEYS-NEXT: {'match_type': 'ternary', 'key': '0x00', 'mask': '0x01'}
// KEYS-NEXT: {'match_type': 'ternary', 'key': '0x01', 'mask': '0x01'}
// KEYS-NEXT: {'match_type': 'exact', 'key': '0x00'}
// KEYS-NEXT: {'match_type': 'ternary', 'key': '0x00', 'mask': '0x00'}
// KEYS-NEXT: {'match_type': 'ternary', 'key': '0x00', 'mask': '0x01'}
// KEYS-NEXT: {'match_type': 'range', 'start': '0x01', 'end': '0x01'}
// KEYS-NEXT: {'match_type': 'range', 'start': '0x00', 'end': '0x00'}
// An lpm key of one bit holds no prefix but 0 on this target (its byte
// has 7 padding bits on top): true and false are refused as a constant is.
// RUN: %not %qzm-pna -DLPM -o %t/lpm.json %s 2>&1 | FileCheck --check-prefix=LPM %s
// RUN: test ! -e %t/lpm.json
// LPM: entries-boolean-keys.p4([[# @LINE+36]]): [--Werror=unsupported] error: true: a prefix of 1 bits does not fit this target's lpm key of 1 bits: it holds the field in 1 byte(s) and counts the 7 padding bit(s) on top in the prefix, so a prefix of at most 0 bits fits
#include <core.p4>
#include <pna.p4>

header h_t { bit<8> a; }
struct headers_t { h_t h; h_t g; }
struct meta_t { bool seen; }

parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}

control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    action mark(bit<8> v) { hdr.h.a = v; }
    table t {
        key = {
            hdr.h.isValid() : exact;
            meta.seen       : ternary;
            hdr.g.isValid() : optional;
        }
        actions = { mark; NoAction; }
        const entries = {
            (true, false, true) : mark(1);
            (false, _, false) : mark(2);
        }
    }
    table r {
#ifdef LPM
        key = { meta.seen : lpm; }
#else
        key = { meta.seen : range; }
#endif
        actions = { mark; NoAction; }
        const entries = {
            true : mark(3);
            false : mark(4);
        }
    }
    apply { t.apply(); r.apply(); send_to_port((PortId_t)0); }
}

control D(packet_out pkt, inout headers_t hdr, in meta_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}

PNA_NIC(P(), C(), D()) main;
