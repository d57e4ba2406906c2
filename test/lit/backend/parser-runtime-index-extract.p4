// REQUIRES: p4include, pna-backend
// Extracting into a stack element, or a member of a union stack element,
// whose index is computed at run time: the target extracts only into a
// named instance or the stack's next element, so each is refused with a
// clear error. The computed index must not make the extract fill a copy of
// the element, leaving the element itself untouched. The element is quoted
// as written, not with the temporary the index is moved into.
// RUN: %not %qzm-pna -o %t.json %s 2>&1 | FileCheck %s
// CHECK: parser-runtime-index-extract.p4(32): {{.*}}error: hdr.s[meta.i]: extracting into a header stack element with an index computed at run time is not supported on this target; extract into the stack's "next" element
// CHECK: pkt.extract(hdr.s[meta.i]);
// CHECK: parser-runtime-index-extract.p4(36): {{.*}}error: hdr.u[meta.i + 1].h: extracting into a header stack element with an index computed at run time
// CHECK: pkt.extract(hdr.u[meta.i + 1].h);
// CHECK-NOT: error:
#include <core.p4>
#include <pna.p4>
header h_t { bit<8> a; bit<8> b; }
header g_t { bit<16> c; }
header_union u_t { h_t h; g_t g; }
struct headers_t { h_t first; h_t[4] s; u_t[4] u; }
struct meta_t { bit<2> i; }
parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.first);
        meta.i = hdr.first.a[1:0];
        transition select(hdr.first.b) {
            0: plain;
            default: in_union;
        }
    }
    state plain {
        pkt.extract(hdr.s[meta.i]);
        transition accept;
    }
    state in_union {
        pkt.extract(hdr.u[meta.i + 1].h);
        transition accept;
    }
}
control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    apply { send_to_port((PortId_t) 32w1); }
}
control D(packet_out pkt, inout headers_t hdr, in meta_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr); }
}
PNA_NIC(P(), C(), D()) main;
