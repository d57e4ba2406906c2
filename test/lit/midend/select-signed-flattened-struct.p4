// REQUIRES: p4include, pna-backend
// A signed select key with a range, read from a block parameter whose
// struct holds a nested struct (so the parameter is flattened), is matched
// on its bit patterns as any other signed key: the flattened field keeps
// its own type, not the struct's. Both the metadata and the headers.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s 2>&1 | FileCheck --allow-empty --implicit-check-not=error: --implicit-check-not=warning: %s
// RUN: %veska-json-check %t/out.json
// RUN: python3 -c "import json, sys; d = json.load(open(sys.argv[1])); [print(s['name'], *[(t['value'], t['mask'], t['next_state']) for t in s['transitions']]) for s in d['parsers'][0]['parse_states']]" %t/out.json | FileCheck --check-prefix=JSON %s
// JSON: start ('0xfd01', None, 'mark') ('0xfe01', '0xfeff', 'mark') ('0x0001', '0xfcff', 'mark') ('0x0401', '0xfeff', 'mark') ('0x0002', '0x00ff', 'nested') (None, None, None)
// JSON: nested ('0x01', None, 'mark') ('0x02', '0xfe', 'mark') ('0x04', None, 'mark') (None, None, None)
#include <core.p4>
#include <pna.p4>
header h_t { bit<8> a; bit<8> b; }
struct n_t { int<8> v; }
struct headers_t { h_t h; n_t n; }
struct meta_t { int<8> w; n_t n; }
parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.h);
        meta.w = (int<8>)hdr.h.a;
        hdr.n.v = (int<8>)hdr.h.b;
        transition select(meta.w, hdr.h.b) {
            (-3 .. 5, 1): mark;
            (_, 2): nested;
            default: accept;
        }
    }
    state nested {
        transition select(hdr.n.v) {
            1 .. 4: mark;
            default: accept;
        }
    }
    state mark { hdr.h.b = 0xff; transition accept; }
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
