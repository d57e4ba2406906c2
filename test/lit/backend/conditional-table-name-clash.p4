// REQUIRES: p4include, pna-backend
// Tables and conditionals share one space of names in the pipeline
// description, and the NIC refuses a file where two of them share one. A
// table the program names like a conditional the compiler makes keeps its
// name; the conditional takes another, and the links follow it.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s 2> %t/err.txt
// RUN: test ! -s %t/err.txt
// RUN: %veska-json-check %t/out.json
// RUN: python3 -c "import json,sys; p=json.load(open(sys.argv[1]))['pipelines'][0]; print('init', p['init_table']); [print('table', t['name']) for t in p['tables']]; [print('cond', c['name'], c['true_next'], c['false_next']) for c in p['conditionals']]" %t/out.json | FileCheck %s
// CHECK: init node_2_2
// CHECK-NEXT: table node_2
// CHECK-NEXT: table node_2_1
// CHECK-NEXT: cond node_2_2 node_2 node_2_1
#include <core.p4>
#include <pna.p4>

header h_t { bit<16> f; }
struct H { h_t h; }
struct M { }

parser P(packet_in pkt, out H hdr, inout M m, in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}

control C(inout H hdr, inout M m, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    @name(".node_2") table t { key = { hdr.h.f : exact; } actions = { NoAction; } }
    @name(".node_2_1") table u { key = { hdr.h.f : exact; } actions = { NoAction; } }
    apply {
        if (hdr.h.isValid()) {
            t.apply();
        } else {
            u.apply();
        }
    }
}

control D(packet_out pkt, inout H hdr, in M m, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr); }
}

PNA_NIC(P(), C(), D()) main;
