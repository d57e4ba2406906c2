// REQUIRES: p4include, pna-backend
// With the mid end's P4::RemoveParserIfs excluded, a condition the mid end
// finds in a parser state (the "?:" of a function inlined there) stays in
// the state, where the pipeline has no form for it: it is refused at the
// condition as written, naming the pass (it was "IfStatement: not supported
// in parser on this target", with no place). In full, the program compiles.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %not %qzm-pna --excludeMidendPasses P4::RemoveParserIfs -o %t/out.json %s 2>&1 \
// RUN:   | FileCheck --implicit-check-not=error: %s
// RUN: test ! -e %t/out.json
// RUN: %qzm-pna -o %t/full.json %s 2>&1 | FileCheck --allow-empty --check-prefix=FULL %s
// RUN: %veska-json-check %t/full.json
// FULL-NOT: {{.}}
#include <core.p4>
#include <pna.p4>

header h_t { bit<8> a; bit<8> b; }
struct headers_t { h_t h; }
struct meta_t { bit<8> x; bit<8> y; }

bit<8> pick(in bit<8> v) {
    // CHECK: parser-ifs-excluded.p4([[# @LINE+1]]): [--Werror=unsupported] error: v == 1: a condition in a parser state is made states of its own only by P4::RemoveParserIfs, which cannot be excluded here
    return v == 1 ? 8w10 : v + 2;
}

parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.h);
        // The front end makes this one states already.
        if (hdr.h.a == 2) {
            meta.x = 1;
        }
        meta.y = pick(hdr.h.b);
        transition accept;
    }
}

control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    apply { hdr.h.a = meta.x; hdr.h.b = meta.y; }
}

control D(packet_out pkt, inout headers_t hdr, in meta_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}

PNA_NIC(P(), C(), D()) main;
