// REQUIRES: p4include, pna-backend
// The validity of a header union declared in a control is asked of the
// union: its name stood for a header, which the target does not have, and
// the loader refused the file. Copies of such a union and its members are
// written as before.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s
// RUN: %veska-json-check %t/out.json
// RUN: python3 -c "import json, sys; d = json.load(open(sys.argv[1])); [print(c['expression']['value']['op'], c['expression']['value']['right']['type'], c['expression']['value']['right']['value']) for p in d['pipelines'] for c in p['conditionals'] if c['expression']['value']['op'] == 'valid_union']" %t/out.json | FileCheck %s
// CHECK:      valid_union header_union w_0
// CHECK-NEXT: valid_union header_union u_0
#include <core.p4>
#include <pna.p4>
header a_t { bit<8> x; }
header b_t { bit<16> y; }
header_union u_t { a_t a; b_t b; }
struct headers_t { a_t h; u_t g; }
struct metadata_t { bit<8> m; }
parser P(packet_in pkt, out headers_t hdr, inout metadata_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}
control C(inout headers_t hdr, inout metadata_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    apply {
        u_t u;
        u_t w;
        if (hdr.h.x == 1) { u.a = hdr.h; } else { u.b.setValid(); u.b.y = 7; }
        w = u;
        if (w.isValid()) { hdr.h.x = 2; }
        hdr.g = u;
        if (u.isValid()) { meta.m = 1; }
    }
}
control D(packet_out pkt, inout headers_t hdr, in metadata_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); pkt.emit(hdr.g); }
}
PNA_NIC(P(), C(), D()) main;
