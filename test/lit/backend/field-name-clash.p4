// REQUIRES: p4include, pna-backend
// The pipeline description names a field by its control-plane name: a
// @name that gives a field the name of another field of its header would
// make the two one field, and a write of one would write the other. It is
// refused at the renamed field, with the field it clashes with.
// RUN: rm -f %t.json
// RUN: %not %qzm-pna -o %t.json %s 2>&1 | FileCheck %s --implicit-check-not=error:
// RUN: %not test -e %t.json
// CHECK: field-name-clash.p4([[# @LINE + 4]]): [--Werror=duplicate] error: a: conflicting control plane name: a
#include <core.p4>
#include <pna.p4>

header h_t { bit<16> a; @name("a") bit<16> b; }
struct H { h_t h; }
struct M { }

parser P(packet_in pkt, out H hdr, inout M m, in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}

control C(inout H hdr, inout M m, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    apply { hdr.h.b = 5; }
}

control D(packet_out pkt, inout H hdr, in M m, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}

PNA_NIC(P(), C(), D()) main;
