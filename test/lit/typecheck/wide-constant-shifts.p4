// REQUIRES: p4include, pna-backend
// A constant of a fixed width shifted by its width or more is 0 (-1 for a
// negative signed value shifted right), however large the amount: it was
// refused as wider than the compiler supports, and an amount past the int
// range as too large for an int.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s 2>&1 | FileCheck %s --implicit-check-not=error: --implicit-check-not=warning:
// RUN: %veska-json-check %t/out.json
// RUN: python3 %S/../backend/Inputs/print-ops.py %t/out.json | FileCheck --check-prefix=OPS %s
// OPS: A assign {{\[}}['h', 'r'], '0x00']
// OPS-NEXT: A assign {{\[}}['h', 'q'], '0x00']
// OPS-NEXT: A assign {{\[}}['h', 's'], '-0x01']
#include <core.p4>
#include <pna.p4>
header h_t { bit<8> r; bit<8> q; int<8> s; }
struct H { h_t h; }
struct M { }
parser P(packet_in pkt, out H hdr, inout M m, in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}
control C(inout H hdr, inout M m, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    action set() {
        hdr.h.r = 8w128 >> 32w3000;
// CHECK: wide-constant-shifts.p4([[# @LINE-1]]): [--Wwarn=overflow] warning: 8w128 >> 32w3000: Shifting 8-bit value with 3000
        hdr.h.q = 8w1 << 32w0x80000000;
// CHECK: wide-constant-shifts.p4([[# @LINE-1]]): [--Wwarn=overflow] warning: 8w1 << 32w0x80000000: Shifting 8-bit value with 2147483648
        hdr.h.s = -8s1 >> 5000;
// CHECK: wide-constant-shifts.p4([[# @LINE-1]]): [--Wwarn=overflow] warning: {{.*}}Shifting 8-bit value with 5000
    }
    table t { key = { hdr.h.r : exact; } actions = { set; } }
    apply { t.apply(); }
}
control D(packet_out pkt, inout H hdr, in M m, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}
PNA_NIC(P(), C(), D()) main;
