// REQUIRES: p4include, pna-backend
// A stack assigned a list of its headers' values, in the parser or the
// control: each element becomes valid with its fields' values (the NIC
// takes a header, not a list, as the source of a header copy).
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s 2>&1 | FileCheck --allow-empty --check-prefix=QUIET %s
// QUIET-NOT: {{warning:|error:}}
// RUN: %veska-json-check %t/out.json
// RUN: python3 %S/Inputs/print-ops.py %t/out.json | FileCheck %s
// CHECK:      P primitive add_header ['st[0]']
// CHECK-NEXT: P set  {{\[}}['st[0]', 'v'], '0x07']
// CHECK-NEXT: P primitive add_header ['st[1]']
// CHECK-NEXT: P set  {{\[}}['st[1]', 'v'], '0x08']
// CHECK-NEXT: A add_header ['st[0]']
// CHECK-NEXT: A assign {{\[}}['st[0]', 'v'], '0x01']
// CHECK-NEXT: A add_header ['st[1]']
// CHECK-NEXT: A assign {{\[}}['st[1]', 'v'], '0x02']
#include <core.p4>
#include <pna.p4>
header e_t { bit<8> v; }
struct H { e_t[2] st; }
struct M { bit<8> m; }
parser P(packet_in pkt, out H hdr, inout M meta, in pna_main_parser_input_metadata_t istd) {
    state start { hdr.st = { {7}, {8} }; transition accept; }
}
control C(inout H hdr, inout M meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    apply { if (meta.m == 1) { hdr.st = { {1}, {2} }; } }
}
control D(packet_out pkt, inout H hdr, in M meta, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.st); }
}
PNA_NIC(P(), C(), D()) main;
