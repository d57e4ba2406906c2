// REQUIRES: p4include, pna-backend
// A key of type error is a field of the error's width on the target, so an
// entry's value, mask or wildcard on it has that many bytes, and an error
// constant is written as the code the parser gives that error.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s 2>&1 | FileCheck --allow-empty --implicit-check-not={{.}} %s
// RUN: python3 -c "import json, sys; [print(k) for t in json.load(open(sys.argv[1]))['pipelines'][0]['tables'] for e in t.get('entries', []) for k in e['match_key']]" %t/out.json | FileCheck --check-prefix=KEYS %s
// KEYS: {'match_type': 'exact', 'key': '0x00000008'}
// KEYS-NEXT: {'match_type': 'ternary', 'key': '0x00000001', 'mask': '0xffffffff'}
// KEYS-NEXT: {'match_type': 'exact', 'key': '0x00000000'}
// KEYS-NEXT: {'match_type': 'ternary', 'key': '0x00000000', 'mask': '0x00000000'}
// KEYS-NEXT: {'match_type': 'exact', 'key': '0x00000007'}
// KEYS-NEXT: {'match_type': 'ternary', 'key': '0x00000007', 'mask': '0xffffffff'}
// The codes are the ones the errors list gives.
// RUN: python3 -c "import json, sys; [print(*e) for e in json.load(open(sys.argv[1]))['errors'][7:]]" %t/out.json | FileCheck --check-prefix=CODES %s
// CODES: Truncated 7
// CODES-NEXT: BadTag 8
// The P4Runtime entries hold an error as its name, which has no bits a
// ternary mask could select: the ternary values are refused where they
// are written, the exact ones are not.
// RUN: %not %qzm-pna -o %t/rt.json --p4runtime-files %t/rt.txtpb %s 2>&1 | FileCheck --check-prefix=P4RT --implicit-check-not=error: %s
// P4RT: entries-error-keys.p4([[# @LINE+30]]): [--Werror=unsupported] error: error.PacketTooShort: an error value reaches the controller as its name, which the ternary match of its key cannot hold; match the key exactly or optionally
// P4RT: entries-error-keys.p4([[# @LINE+31]]): [--Werror=unsupported] error: error.Truncated: an error value reaches the controller as its name, which the ternary match of its key cannot hold; match the key exactly or optionally
#include <core.p4>
#include <pna.p4>

error { Truncated, BadTag }

header h_t { bit<8> a; bit<8> b; }
struct headers_t { h_t h; }
struct meta_t { error seen; }

parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.h);
        verify(hdr.h.a != 0, error.BadTag);
        transition accept;
    }
}

control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    action mark(bit<8> v) { hdr.h.b = v; }
    table t {
        key = {
            istd.parser_error : exact;
            meta.seen         : ternary;
        }
        actions = { mark; NoAction; }
        const entries = {
            (error.BadTag, error.PacketTooShort) : mark(1);
            (error.NoError, _) : mark(2);
            (error.Truncated, error.Truncated) : mark(3);
        }
    }
    apply {
        meta.seen = istd.parser_error;
        t.apply();
        send_to_port((PortId_t)0);
    }
}

control D(packet_out pkt, inout headers_t hdr, in meta_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}

PNA_NIC(P(), C(), D()) main;
