// REQUIRES: p4include, pna-backend
// A function whose body branches, called from parser states: inlined, its
// `if` lands in the state, which is split into states joined by a select on
// the condition, as an `if` written in the state is.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s 2> %t/err.txt
// RUN: test ! -s %t/err.txt
// RUN: python3 -c "import json, sys; p = json.load(open(sys.argv[1]))['parsers'][0]; [print('state', s['name'], [t['next_state'] for t in s['transitions']]) for s in p['parse_states']]" %t/out.json | FileCheck %s
// The two states are one chain, merged: the second call's split follows
// the first one's join.
// CHECK: state start ['start_true', 'start_false']
// CHECK-NEXT: state start_true ['start_join']
// CHECK-NEXT: state start_false ['start_join']
// CHECK-NEXT: state start_join ['start_true_0', 'start_false_0']
// CHECK-NEXT: state start_true_0 ['start_join_0']
// CHECK-NEXT: state start_false_0 ['start_join_0']
// CHECK-NEXT: state start_join_0 [None]
#include <core.p4>
#include <pna.p4>

header h_t { bit<8> a; bit<8> b; }
struct headers_t { h_t h; h_t g; }
struct meta_t { bit<8> x; bit<8> y; }

bit<8> larger(in bit<8> a, in bit<8> b) {
    if (a > b) {
        return a;
    }
    return b;
}

parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.h);
        meta.x = larger(hdr.h.a, hdr.h.b);
        transition second;
    }
    state second {
        pkt.extract(hdr.g);
        meta.y = larger(hdr.g.a, meta.x);
        transition accept;
    }
}

control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    apply {
        hdr.h.b = meta.x;
        hdr.g.b = meta.y;
        send_to_port((PortId_t)0);
    }
}

control D(packet_out pkt, inout headers_t hdr, in meta_t meta,
          in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.h);
        pkt.emit(hdr.g);
    }
}

PNA_NIC(P(), C(), D()) main;
