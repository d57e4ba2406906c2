// REQUIRES: p4include, pna-backend
// A function with a conditional called from a parser state leaves an `if`
// in the state, and taking it out renames and moves declarations across the
// whole program. The passes after it must still know the types of the
// controls' new nodes: a switch on a table's action followed by a second
// table's hit used to stop the compiler with "unknown type".
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s 2> %t/err.txt
// RUN: test ! -s %t/err.txt
// RUN: python3 -c "import json, sys; p = json.load(open(sys.argv[1]))['pipelines'][0]; [print('table', t['name'], sorted(t['next_tables'])) for t in p['tables'] if t['key']]" %t/out.json | FileCheck %s
#include <core.p4>
#include <pna.p4>

header eth_t { bit<48> dst; bit<48> src; bit<16> type; }
struct headers_t { eth_t eth; }
struct meta_t { bit<32> fold; }

bit<32> mix(in bit<32> acc, in bit<32> word, in bit<6> len) {
    bit<32> keep = len >= 4 ? 32w0xffffffff : 32w1;
    return acc ^ (word & keep);
}

parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start {
        bit<40> peek = pkt.lookahead<bit<40>>();
        meta.fold = mix(meta.fold, peek[31:0], peek[37:32]);
        pkt.extract(hdr.eth);
        transition accept;
    }
}

control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    action a() { }
    action b() { }
    table t {
        key = { hdr.eth.type : exact; }
        actions = { a; b; }
    }
    table u {
        key = { hdr.eth.src : exact; }
        actions = { NoAction; }
    }
    apply {
        switch (t.apply().action_run) {
            b: { send_to_port((PortId_t) 1); }
        }
        if (u.apply().hit) {
            send_to_port((PortId_t) 2);
        }
    }
}

control D(packet_out pkt, inout headers_t hdr, in meta_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.eth); }
}

PNA_NIC(P(), C(), D()) main;

// CHECK: table C.t ['C.a', 'C.b', 'NoAction']
// CHECK: table C.u ['__HIT__', '__MISS__']
