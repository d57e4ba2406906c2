// REQUIRES: p4include, pna-backend
// An extern result stored in a slice of a field (a hash, a register read,
// in the control's apply block and in an action) goes through a temporary,
// which the slice's assignment then reads: the field's other bits keep
// their value.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s 2>&1 | FileCheck --allow-empty --check-prefix=QUIET %s
// QUIET-NOT: {{.}}
// RUN: %veska-json-check %t/out.json
// RUN: python3 %S/../backend/Inputs/print-ops.py %t/out.json | FileCheck %s
// CHECK:      A assign {{\[}}['scalars', 'tmp{{[_0-9]*}}'], ['C.r', {'type': 'hexstr', 'value': '0x03'}]]
// CHECK-NEXT: A assign {{\[}}['eth', 'dst'], '?']
// CHECK-NEXT: A _Hash_get_hash ['C.h', ['scalars', 'tmp{{[_0-9]*}}'], {{.*}}
// CHECK-NEXT: A assign {{\[}}['eth', 'src'], '?']
#include <core.p4>
#include <pna.p4>
header eth_t { bit<48> dst; bit<48> src; bit<16> type; }
struct headers_t { eth_t eth; }
struct meta_t { bit<16> x; }
parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.eth); transition accept; }
}
control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    Hash<bit<16>>(PNA_HashAlgorithm_t.CRC16) h;
    Register<bit<8>, bit<4>>(16) r;
    action stamp() { hdr.eth.dst[47:40] = r.read(3); }
    table t { key = { hdr.eth.type : exact; } actions = { stamp; } default_action = stamp(); }
    apply {
        hdr.eth.src[15:0] = h.get_hash(hdr.eth.dst);
        t.apply();
    }
}
control D(packet_out pkt, inout headers_t hdr, in meta_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.eth); }
}
PNA_NIC(P(), C(), D()) main;
