// REQUIRES: p4include, pna-backend
// The index of a stack element picked at run time is a value also where the
// element, or its field, is written: a boolean in it (a validity, a bool
// variable) is read as a boolean, as in any other expression.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s 2>&1 | FileCheck --allow-empty --check-prefix=QUIET %s
// QUIET-NOT: {{.}}
// RUN: %veska-json-check %t/out.json
// RUN: python3 %S/Inputs/print-ops.py --expressions %t/out.json | FileCheck %s
#include <core.p4>
#include <pna.p4>
header h_t { bit<8> f; }
struct headers_t { h_t k; h_t[2] s; }
struct metadata_t { bool b; }
parser P(packet_in pkt, out headers_t hdr, inout metadata_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.k);
        pkt.extract(hdr.s[0]);
        pkt.extract(hdr.s[1]);
// CHECK:      P primitive assign ['access_field(dereference_header_stack(s, ?(d2b(k.$valid$), 0x01, 0x00)), 0)', '0x09']
        hdr.s[hdr.k.isValid() ? 1w1 : 1w0].f = 8w9;
        transition accept;
    }
}
control C(inout headers_t hdr, inout metadata_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    apply {
// CHECK:      A assign ['access_field(dereference_header_stack(s, ?(d2b(k.$valid$), 0x01, 0x00)), 0)', '0x05']
        hdr.s[hdr.k.isValid() ? 1w1 : 1w0].f = 8w5;
        meta.b = hdr.k.f == 8w3;
// CHECK:      A assign ['access_field(dereference_header_stack(s, ?(d2b(scalars.metadata_t.b), 0x01, 0x00)), 0)', '0x07']
        hdr.s[(bit<1>)meta.b] = { 8w7 };
    }
}
control D(packet_out pkt, inout headers_t hdr, in metadata_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.k); pkt.emit(hdr.s); }
}
PNA_NIC(P(), C(), D()) main;
