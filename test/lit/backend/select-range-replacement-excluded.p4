// REQUIRES: p4include, pna-backend
// With the mid end's replacement of select ranges excluded, a range stays
// in its select case, where the pipeline has no form for it: it is refused
// where it is written, naming the pass, alone or in a list (it was "must
// evaluate to a compile-time constant", though its bounds are constants).
// In full, the program compiles.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %not %qzm-pna --excludeMidendPasses DoReplaceSelectRange -o %t/out.json %s 2>&1 \
// RUN:   | FileCheck --implicit-check-not=error: %s
// RUN: test ! -e %t/out.json
// RUN: %qzm-pna -o %t/full.json %s 2>&1 | FileCheck --allow-empty --check-prefix=FULL %s
// RUN: %veska-json-check %t/full.json
// FULL-NOT: {{.}}
#include <core.p4>
#include <pna.p4>

const bit<8> LOW = 6;
header h_t { bit<8> a; bit<8> b; }
struct headers_t { h_t h; }
struct meta_t { }

parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.h);
        transition select(hdr.h.a) {
            // CHECK: select-range-replacement-excluded.p4([[# @LINE+1]]): [--Werror=unsupported] error: LOW .. 15: a range in a select case is made value/mask pairs only by DoReplaceSelectRange, which cannot be excluded here
            LOW .. 15: pair;
            default: accept;
        }
    }
    state pair {
        transition select(hdr.h.a, hdr.h.b) {
            // CHECK: select-range-replacement-excluded.p4([[# @LINE+1]]): [--Werror=unsupported] error: 1 .. 4: a range in a select case is made value/mask pairs only by DoReplaceSelectRange, which cannot be excluded here
            (7, 1 .. 4): accept;
            default: accept;
        }
    }
}

control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    apply { hdr.h.b = hdr.h.a; }
}

control D(packet_out pkt, inout headers_t hdr, in meta_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}

PNA_NIC(P(), C(), D()) main;
