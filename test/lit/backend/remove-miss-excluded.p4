// REQUIRES: p4include, pna-backend
// With RemoveMiss excluded, a condition on a table's miss stays as written,
// and the pipeline tests only a hit: it is refused at the condition, naming
// the pass (it was "could not convert expression to Json" about the table,
// and "not supported" about its apply). In full, the program compiles.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %not %qzm-pna --excludeMidendPasses RemoveMiss -o %t/out.json %s 2>&1 \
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
    action set_b(bit<8> v) { hdr.h.b = v; }
    table t {
        key = { hdr.h.a : exact; }
        actions = { set_b; NoAction; }
        default_action = NoAction();
    }
    table u {
        key = { hdr.h.b : exact; }
        actions = { set_b; NoAction; }
        default_action = NoAction();
    }
    apply {
        // CHECK: remove-miss-excluded.p4([[# @LINE+1]]): [--Werror=unsupported] error: t.apply().miss: a table's miss is tested as the negation of its hit only by RemoveMiss, which cannot be excluded here
        if (t.apply().miss) {
            drop_packet();
        }
        // CHECK: remove-miss-excluded.p4([[# @LINE+1]]): [--Werror=unsupported] error: u.apply().miss: a table's miss
        if (!u.apply().miss) {
            hdr.h.a = 1;
        }
    }
}

control D(packet_out pkt, inout headers_t hdr, in meta_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}

PNA_NIC(P(), C(), D()) main;
