// REQUIRES: p4include
// An action parameter used as a stack index or a register index stands inside
// an expression, where the NIC knows it as a "local" operand: as a primitive's
// own parameter it stays "runtime_data".
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s 2>&1 | FileCheck --allow-empty --check-prefix=QUIET %s
// QUIET-NOT: {{warning:|error:}}
// RUN: python3 %S/Inputs/print-ops.py %t/out.json | FileCheck %s
// CHECK:      A assign {{\[}}['scalars', 'meta_t.x'], '?']
// CHECK-NEXT: A assign ['?', 1]
// CHECK-NEXT: A assign {{\[}}['scalars', 'meta_t.y'], ['C.r', {'type': 'local', 'value': 0}]]
// CHECK-NEXT: A assign {{\[}}['C.r', {'type': 'local', 'value': 0}], 1]
// RUN: grep -c '"type" : "runtime_data"' %t/out.json | FileCheck --check-prefix=RUNTIME %s
// RUNTIME: 2
// RUN: grep -c '"type" : "local"' %t/out.json | FileCheck --check-prefix=LOCAL %s
// LOCAL: 4
#include <core.p4>
#include <pna.p4>

header m_t { bit<8> ttl; }
struct headers_t { m_t[4] m; }
struct meta_t { bit<8> x; bit<8> y; }

parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.m.next); transition accept; }
}

control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    Register<bit<8>, bit<2>>(4) r;
    action from_stack(bit<2> j, bit<8> v) { meta.x = hdr.m[j].ttl; hdr.m[j].ttl = v; }
    action from_register(bit<2> i, bit<8> v) { meta.y = r.read(i); r.write(i, v); }
    table t { key = { meta.x : exact; } actions = { from_stack; from_register; } }
    apply { t.apply(); }
}

control D(packet_out pkt, inout headers_t hdr, in meta_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.m); }
}

PNA_NIC(P(), C(), D()) main;
