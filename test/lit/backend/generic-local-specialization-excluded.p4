// REQUIRES: p4include, pna-backend
// With the front end's repeated specialization (P4::PassRepeated) excluded,
// a variable of a generic struct type reaches the back end with its type
// arguments unresolved: it is refused at its declaration, not ended in an
// internal error. In full, the program compiles.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %not %qzm-pna --excludeFrontendPasses P4::PassRepeated -o %t/out.json %s 2>&1 \
// RUN:   | FileCheck --implicit-check-not=error: %s
// RUN: test ! -e %t/out.json
// RUN: %qzm-pna -o %t/full.json %s 2>&1 | FileCheck --allow-empty --check-prefix=FULL %s
// RUN: %veska-json-check %t/full.json
// FULL-NOT: {{.}}
// CHECK-NOT: Compiler Bug
#include <core.p4>
#include <pna.p4>

header h_t { bit<8> a; bit<8> b; }
struct headers_t { h_t h; }
struct meta_t { bit<8> x; }
struct Pair<T> { T first; T second; }

parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}

control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    apply {
        // CHECK: generic-local-specialization-excluded.p4([[# @LINE+1]]): [--Werror=unsupported] error: C.p: a variable of a generic type is laid out only once the front end has specialized the type (P4::PassRepeated), which cannot be excluded here
        Pair<bit<8>> p = { hdr.h.b, hdr.h.a };
        hdr.h.a = p.first;
        hdr.h.b = p.second;
    }
}

control D(packet_out pkt, inout headers_t hdr, in meta_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}

PNA_NIC(P(), C(), D()) main;
