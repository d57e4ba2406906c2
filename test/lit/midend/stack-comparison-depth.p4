// REQUIRES: p4include
// Comparing two header stacks joins the element comparisons in a balanced
// tree, so the pipeline JSON grows with the stack size and not with its
// square: for 64 elements the document nests fewer than 40 levels (a chain
// would nest over 130).
// RUN: %qzm-pna -o %t.json %s
// RUN: python3 -c "import json, sys; depth = lambda x: 1 + max([depth(v) for v in (x.values() if isinstance(x, dict) else x)] or [0]) if isinstance(x, (dict, list)) else 0; print('depth', 'shallow' if depth(json.load(open(sys.argv[1]))) < 40 else 'deep')" %t.json | FileCheck %s
// CHECK: depth shallow
// Stacks of up to two elements keep the left-nested chain.
// RUN: rm -rf %t.dir && mkdir -p %t.dir
// RUN: %qzm-pna --top4 SimplifyComparisons -DSMALL --dump %t.dir %s
// RUN: cat %t.dir/*SimplifyComparisons*.p4 | FileCheck --check-prefix=SMALL %s
// SMALL: if (true && (!hdr.s1[0].isValid() && !hdr.s2[0].isValid() || hdr.s1[0].isValid() && hdr.s2[0].isValid() && hdr.s1[0].a == hdr.s2[0].a) && (!hdr.s1[1].isValid()
#include <core.p4>
#include <pna.p4>
#ifdef SMALL
#define SIZE 2
#else
#define SIZE 64
#endif
header h_t { bit<8> a; }
struct H { h_t[SIZE] s1; h_t[SIZE] s2; }
struct M { bit<8> m; }
parser P(packet_in pkt, out H hdr, inout M meta, in pna_main_parser_input_metadata_t istd) {
    state start { transition accept; }
}
control C(inout H hdr, inout M meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    apply {
        if (hdr.s1 == hdr.s2) { meta.m = 1; }
    }
}
control D(packet_out pkt, inout H hdr, in M meta, in pna_main_output_metadata_t ostd) { apply { } }
PNA_NIC(P(), C(), D()) main;
