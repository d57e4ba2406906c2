// REQUIRES: p4include, pna-backend
// A field of a member of the last element of a header union stack: as a
// select key it is a "union_stack_field" of the stack, the member and the
// field, and the file loads (it was a field of an instance named after the
// stack, which does not exist). Read by an operation, which the target has
// no operand for, it is refused with a clear error.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s
// RUN: python3 -c "import sys; sys.path.insert(0, sys.argv[1]); import pipeline_check; print(*pipeline_check.check(open(sys.argv[2], 'rb').read()))" %S/../programs/Inputs %t/out.json \
// RUN:   | FileCheck --allow-empty --check-prefix=SOUND %s
// SOUND-NOT: {{.}}
// RUN: FileCheck %s < %t/out.json
// CHECK:      "transition_key" : [
// CHECK-NEXT:   {
// CHECK-NEXT:     "type" : "union_stack_field",
// CHECK-NEXT:     "value" : ["opts", "s", "kind"]
// CHECK-NEXT:   }
// CHECK-NEXT: ]
// RUN: %not %qzm-pna -DREAD -o %t/read.json %s 2>&1 | FileCheck --check-prefix=READ %s
// READ: error: meta.k = hdr.opts.last.s.data: a field of the last element of a header union stack can only be a select key on this target
// READ-NOT: error:
// In a verify the condition is in a temporary by then: quoted as written.
// RUN: %not %qzm-pna -DVERIFY -o %t/verify.json %s 2>&1 | FileCheck --check-prefix=VERIFY %s
// VERIFY: error: hdr.opts.last.s.data == 3: a field of the last element of a header union stack can only be a select key on this target
// VERIFY-NOT: error:
#include <core.p4>
#include <pna.p4>
header short_t { bit<8> kind; bit<8> data; }
header long_t { bit<8> kind; bit<24> data; }
header_union option_u { short_t s; long_t l; }
struct headers_t { option_u[3] opts; }
struct meta_t { bit<8> k; }
parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.opts.next.s);
#ifdef READ
        meta.k = hdr.opts.last.s.data;
#endif
#ifdef VERIFY
        verify(hdr.opts.last.s.data == 3, error.NoMatch);
#endif
        transition select(hdr.opts.last.s.kind) {
            0: accept;
            default: start;
        }
    }
}
control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    apply { send_to_port((PortId_t) 32w1); }
}
control D(packet_out pkt, inout headers_t hdr, in meta_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.opts); }
}
PNA_NIC(P(), C(), D()) main;
