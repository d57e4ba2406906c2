// REQUIRES: p4include, pna-backend
// With UniqueParameters excluded, the parameters of two actions of a
// control may share a name; each action called directly has its parameters
// made variables of the control, and the second is refused where it is
// written, naming the pass (it was "Duplicates declaration", an error about
// a program that has none). In full, the program compiles.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %not %qzm-pna --excludeFrontendPasses UniqueParameters -o %t/out.json %s 2>&1 \
// RUN:   | FileCheck --implicit-check-not=error: %s
// RUN: test ! -e %t/out.json
// RUN: %qzm-pna -o %t/full.json %s 2>&1 | FileCheck --allow-empty --check-prefix=FULL %s
// RUN: %veska-json-check %t/full.json
// FULL-NOT: {{.}}
#include <core.p4>
#include <pna.p4>

header h_t { bit<8> a; bit<8> b; }
struct headers_t { h_t h; }
struct meta_t { }

parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}

control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    action set_a(bit<8> value) { hdr.h.a = value; }
    // CHECK: unique-parameters-excluded.p4([[# @LINE+1]]): [--Werror=unsupported] error: value: an action's parameter becomes a variable of the action's control or program under a name of its own only once UniqueParameters has given it one, which cannot be excluded here
    action set_b(bit<8> value) { hdr.h.b = value; }
    apply {
        set_a(hdr.h.b);
        set_b(hdr.h.a);
    }
}

control D(packet_out pkt, inout headers_t hdr, in meta_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}

PNA_NIC(P(), C(), D()) main;
