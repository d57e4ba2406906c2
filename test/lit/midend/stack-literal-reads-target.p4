// REQUIRES: p4include, pna-backend
// A stack assigned a literal that reads the stack itself, alone or inside a
// struct literal, goes through a temporary in controls and in parsers: the
// right side is read whole before the stack is written. (Split element by
// element in place, a swap once left both elements holding the old hs[1].)
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s
// RUN: %veska-json-check %t/out.json
// RUN: python3 %S/../backend/Inputs/print-ops.py %t/out.json | FileCheck %s
// The parser: into the temporary first, then the stack copied whole.
// CHECK:      P primitive assign_header ['[[T:tmp]][0]', '[[PS:_ps[0-9]+]][1]']
// CHECK-NEXT: P primitive assign_header ['[[T]][1]', '[[PS]][0]']
// CHECK-NEXT: P primitive assign_header_stack ['[[PS]]', '[[T]]']
// CHECK-NEXT: P primitive assign_header ['[[T:tmp_[0-9]+_s]][0]', '[[QS:_q_s[0-9]+]][1]']
// CHECK-NEXT: P primitive assign_header ['[[T]][1]', '[[QS]][0]']
// CHECK-NEXT: P primitive assign_header_stack ['[[QS]]', '[[T]]']
// The control: the new hs[0] may read hs[1], still unwritten then; the new
// hs[1] is the old hs[0], from the temporary.
// CHECK-NEXT: A assign_header ['[[T:tmp_[0-9]+]][0]', '[[HS:_hs[0-9]+]][1]']
// CHECK-NEXT: A assign_header ['[[T]][1]', '[[HS]][0]']
// CHECK-NEXT: A assign_header ['[[HS]][0]', '[[HS]][1]']
// CHECK-NEXT: A assign_header ['[[HS]][1]', '[[T]][1]']
// CHECK-NEXT: A assign_header ['[[T:tmp_[0-9]+_s]][0]', '[[PS:_p_s[0-9]+]][1]']
// CHECK-NEXT: A assign_header ['[[T]][1]', '[[PS]][0]']
// CHECK-NEXT: A assign_header ['[[PS]][0]', '[[PS]][1]']
// CHECK-NEXT: A assign_header ['[[PS]][1]', '[[T]][1]']
#include <core.p4>
#include <pna.p4>
header h_t { bit<8> a; }
struct pair_t { h_t[2] s; }
struct hdr_t { h_t[2] hs; h_t[2] ps; pair_t p; pair_t q; }
struct meta_t { }
parser P(packet_in pkt, out hdr_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.hs.next);
        pkt.extract(hdr.hs.next);
        pkt.extract(hdr.ps.next);
        pkt.extract(hdr.ps.next);
        hdr.ps = (h_t[2]){ hdr.ps[1], hdr.ps[0] };
        hdr.q = (pair_t){ s = (h_t[2]){ hdr.q.s[1], hdr.q.s[0] } };
        transition accept;
    }
}
control C(inout hdr_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    apply {
        hdr.hs = (h_t[2]){ hdr.hs[1], hdr.hs[0] };
        hdr.p = (pair_t){ s = (h_t[2]){ hdr.p.s[1], hdr.p.s[0] } };
    }
}
control D(packet_out pkt, inout hdr_t hdr, in meta_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr); }
}
PNA_NIC(P(), C(), D()) main;
