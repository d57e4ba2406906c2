// REQUIRES: p4include, pna-backend
// A select on a serializable enum is decided by the members' values: two
// members may share one, and a cast names one (as a label or as the key,
// which no longer stops the compiler). A constant header given by a list
// of its fields is valid.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s 2>&1 | FileCheck --check-prefix=WARN --implicit-check-not=error: %s
// WARN-COUNT-3: warning: default: accept: unreachable case
// RUN: python3 %S/../backend/Inputs/print-ops.py %t/out.json | FileCheck %s
// CHECK:      P extract  ['h']
// CHECK-NEXT: P set  {{\[}}['scalars', 'M.a'], '0x01']
// CHECK-NEXT: P set  {{\[}}['scalars', 'M.b'], '0x02']
// CHECK-NEXT: P set  {{\[}}['scalars', 'M.c'], '0x03']
// CHECK-NEXT: A assign {{\[}}['scalars', 'M.valid'], '?']
// RUN: grep -c '"value" : true' %t/out.json | FileCheck --check-prefix=TRUE %s
// TRUE: 1
#include <core.p4>
#include <pna.p4>
header h_t { bit<8> x; }
struct H { h_t h; }
struct M { bit<8> a; bit<8> b; bit<8> c; bool valid; }
enum bit<8> SE { X = 1, Y = 2, Z = 1 }
const h_t full = { 5 };
parser P(packet_in pkt, out H hdr, inout M meta, in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.h);
        transition select(SE.X) { SE.Z: s1; default: accept; }
    }
    state s1 { meta.a = 1; transition select(SE.Y) { (SE)8w2: s2; default: accept; } }
    state s2 { meta.b = 2; transition select((SE)8w1) { SE.X: s3; default: accept; } }
    state s3 { meta.c = 3; transition accept; }
}
control C(inout H hdr, inout M meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    apply {
        meta.valid = full.isValid();
    }
}
control D(packet_out pkt, inout H hdr, in M meta, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}
PNA_NIC(P(), C(), D()) main;
