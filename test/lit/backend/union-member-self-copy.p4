// REQUIRES: p4include
// A union member assigned to itself, directly or through a copy that copy
// propagation folds back into it, still makes the other members invalid:
// the assignment stays, with its remove_header of the siblings. In a
// deparser, which can hold no such assignment (also the copy back of a
// helper function's union member argument), it is refused.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s 2>&1 | FileCheck --allow-empty --check-prefix=QUIET %s
// QUIET-NOT: {{warning:|error:}}
// RUN: %veska-json-check %t/out.json
// RUN: python3 %S/Inputs/print-ops.py %t/out.json | FileCheck %s
// RUN: %not %qzm-pna -DDEPARSER -o %t/dep.json %s 2>&1 | FileCheck --check-prefix=DEP %s --implicit-check-not=error:
// CHECK:      P extract  ['a']
// CHECK-NEXT: P primitive assign_header ['w.x', 'a']
// CHECK-NEXT: P primitive assign_header ['w.y', 'w.y']
// CHECK-NEXT: P primitive remove_header ['w.x']
// CHECK:      A assign_header ['v.x', 'a']
// CHECK-NEXT: A remove_header ['v.y']
// CHECK-NEXT: A assign_header ['v.y', 'v.y']
// CHECK-NEXT: A remove_header ['v.x']
// CHECK:      A assign_header ['u.x', 'a']
// CHECK-NEXT: A remove_header ['u.y']
// CHECK-NEXT: A assign_header ['u.y', 'u.y']
// CHECK-NEXT: A remove_header ['u.x']
#include <core.p4>
#include <pna.p4>

header a_t { bit<8> f; bit<8> g; }
header b_t { bit<16> p; }
header_union U { a_t x; b_t y; }
#ifdef DEPARSER
void keep(inout a_t x) { }
#endif
struct H { a_t a; U u; U v; U w; }
struct M { }

parser P(packet_in pkt, out H hdr, inout M meta, in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.a);
        hdr.w.x = hdr.a;
        b_t s = hdr.w.y;
        hdr.w.y = s;
        transition accept;
    }
}
control C(inout H hdr, inout M meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    action self() { hdr.v.x = hdr.a; b_t t = hdr.v.y; hdr.v.y = t; }
    table tb { key = { hdr.a.f: exact; } actions = { self; } default_action = self(); }
    apply {
        tb.apply();
        hdr.u.x = hdr.a;
        hdr.u.y = hdr.u.y;
    }
}
control D(packet_out pkt, inout H hdr, in M meta, in pna_main_output_metadata_t ostd) {
#ifdef DEPARSER
    // DEP: union-member-self-copy.p4([[# @LINE + 1]]): [--Werror=unsupported] error: keep(hdr.u.x): not supported within a deparser on this target
    apply { keep(hdr.u.x); pkt.emit(hdr); }
#else
    apply { pkt.emit(hdr); }
#endif
}
PNA_NIC(P(), C(), D()) main;
