// REQUIRES: p4include, pna-backend
// Constant lpm entries on a signed key: a prefix mask of such a key has its
// top bit set, so as a value it is negative, and it was refused as no
// prefix. The entry's value and mask stand for their bits at the key's
// width, in the pipeline description and in the P4Runtime entries; a mask
// that is no prefix is still refused (its length was once searched for
// without end).
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json --p4runtime-entries-files %t/entries.txtpb %s
// RUN: %veska-json-check %t/out.json
// RUN: python3 -c "import json, sys; d = json.load(open(sys.argv[1])); [print(m['key'], m['prefix_length']) for p in d['pipelines'] for t in p['tables'] for e in t.get('entries', []) for m in e['match_key']]" %t/out.json | FileCheck %s
// CHECK:      0x80 1
// CHECK-NEXT: 0xe0 3
// CHECK-NEXT: 0x7f 8
// CHECK-NEXT: 0xff 8
// CHECK-NEXT: 0xff00 8
// RUN: FileCheck --check-prefix=RUNTIME %s < %t/entries.txtpb
// RUNTIME:      value: "\200"
// RUNTIME-NEXT: prefix_len: 1
// RUNTIME:      value: "\340"
// RUNTIME-NEXT: prefix_len: 3
// RUN: %not %qzm-pna -DBAD -o %t/bad.json %s 2>&1 | FileCheck --check-prefix=BAD %s
// BAD: error: -2 &&& -3: invalid mask for LPM key
#include <core.p4>
#include <pna.p4>
header h_t { int<8> s; bit<8> u; int<16> w; }
struct headers_t { h_t h; }
struct metadata_t { }
parser P(packet_in pkt, out headers_t hdr, inout metadata_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}
control C(inout headers_t hdr, inout metadata_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    action set(bit<8> v) { hdr.h.u = v; }
    table t {
        key = { hdr.h.s : lpm; }
        actions = { set; NoAction; }
        const entries = {
            (int<8>)8w0x80 &&& (int<8>)8w0x80 : set(1);
            -32 &&& -32 : set(2);
            127 : set(3);
            -1 &&& -1 : set(4);
#ifdef BAD
            -2 &&& -3 : set(4);
#endif
        }
    }
    table wide {
        key = { hdr.h.w : lpm; }
        actions = { set; NoAction; }
        const entries = { -256 &&& -256 : set(5); }
    }
    apply { t.apply(); wide.apply(); }
}
control D(packet_out pkt, inout headers_t hdr, in metadata_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}
PNA_NIC(P(), C(), D()) main;
