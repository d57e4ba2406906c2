// REQUIRES: p4include, pna-backend
// A boolean field of a stack's last element read where a boolean is needed
// (a verify condition, the condition that picks a select key's value, a
// boolean copied into metadata) is turned into a boolean (d2b), as any
// header's boolean field is: the NIC holds it as a value, and refuses a
// value as a condition.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s 2>&1 | FileCheck --allow-empty --check-prefix=QUIET %s
// QUIET-NOT: {{warning:|error:}}
// RUN: %veska-json-check %t/out.json
// RUN: python3 %S/Inputs/print-ops.py --expressions %t/out.json | FileCheck %s
// CHECK:      P extract  ['s']
// CHECK-NEXT: P set  {{\[\[}}'scalars', 'meta_t.b'], 'b2d(d2b(s.f))']
// CHECK-NEXT: P verify  ['d2b(s.f)', '0x2']
// CHECK-NEXT: P set  {{\[\[}}'scalars', '{{tmp[^']*}}'], '?(d2b(s.f), 0x01, 0x00)']
// RUN: FileCheck --check-prefix=TKEY %s < %t/out.json
// TKEY:      "transition_key" : [
// TKEY-NEXT:   {
// TKEY-NEXT:     "type" : "field",
// TKEY-NEXT:     "value" : ["scalars", "tmp{{.*}}"]
#include <core.p4>
#include <pna.p4>
header f_t { bool f; bit<7> pad; }
struct headers_t { f_t[2] s; }
struct meta_t { bool b; }
parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.s.next);
        meta.b = hdr.s.last.f;
        verify(hdr.s.last.f, error.NoMatch);
        transition select(hdr.s.last.f) {
            true: start;
            default: accept;
        }
    }
}
control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    apply { }
}
control D(packet_out pkt, inout headers_t hdr, in meta_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr); }
}
PNA_NIC(P(), C(), D()) main;
