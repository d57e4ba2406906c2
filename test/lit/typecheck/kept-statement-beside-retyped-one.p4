// REQUIRES: p4include, pna-backend
// A statement whose earlier typing is taken over stays in its place when the
// statement after it is rewritten by the typing: here the list given to the
// hash becomes a struct once tuples are replaced (the enum field in the
// metadata is part of what brings the two about). The assignment before the
// call was once lost, and the call written in its place a second time.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/p.json --pp %t/p.p4 %s 2>&1 | FileCheck --allow-empty --check-prefix=QUIET %s
// RUN: %veska-json-check %t/p.json
// RUN: FileCheck %s < %t/p.json
// QUIET-NOT: {{warning|error|Bug}}
// CHECK:      "op" : "assign"
// CHECK:      "source_fragment" : "hdr.h.b = 1"
// CHECK:      "op" : "assign"
// CHECK:      "source_fragment" : "hdr.h.a"
// CHECK:      "op" : "assign"
// CHECK:      "source_fragment" : "hdr.h.b"
// CHECK:      "op" : "_Hash_get_hash"
// CHECK-NOT:  "op" : "_Hash_get_hash"
// CHECK:      "pipelines"
#include <core.p4>
#include <pna.p4>
enum E { X, Y }
header h_t { bit<8> a; bit<8> b; }
struct H { h_t h; }
struct M { bit<32> idx; E e; }
parser P(packet_in pkt, out H hdr, inout M m, in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}
control C(inout H hdr, inout M m, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    Hash<bit<32>>(PNA_HashAlgorithm_t.CRC32) hh;
    apply {
        hdr.h.b = 1;
        m.idx = hh.get_hash({hdr.h.a, hdr.h.b});
    }
}
control D(packet_out pkt, inout H hdr, in M m, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}
PNA_NIC(P(), C(), D()) main;
