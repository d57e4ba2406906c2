// REQUIRES: p4include, pna-backend
// The copies between a sub-control's arguments and parameters stand at its
// apply call: in the pipeline description their source is the call, and a
// deparser that cannot run them is refused at each call, once, quoting the
// call; other refused deparser statements are quoted as written.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s 2> %t/err.txt
// RUN: test ! -s %t/err.txt
// RUN: %veska-json-check %t/out.json
// RUN: python3 -c "import json, sys; [print(p['op'], p.get('source_info', {}).get('source_fragment')) for a in json.load(open(sys.argv[1]))['actions'] for p in a['primitives']]" %t/out.json | FileCheck %s
// CHECK: assign s.apply(hdr.h.a, m.x)
// CHECK-NEXT: assign s.apply(hdr.h.b, m.y)
// CHECK-NEXT: assign hdr.h.a = m.x + m.y
// RUN: %not %qzm-pna -DDEPARSER -o %t/dep.json %s 2>&1 | FileCheck --check-prefix=DEP --implicit-check-not=error: %s
// DEP: ([[# @LINE + 34]]): [--Werror=unsupported] error: s.apply(hdr.h.a, hdr.h.b): not supported within a deparser on this target
// DEP: ([[# @LINE + 34]]): [--Werror=unsupported] error: s.apply(hdr.h.b, hdr.h.a): not supported within a deparser on this target
// DEP: ([[# @LINE + 34]]): [--Werror=unsupported] error: hdr.h.a = hdr.h.a - 1: not supported within a deparser on this target
#include <core.p4>
#include <pna.p4>

header h_t { bit<16> a; bit<16> b; }
struct H { h_t h; }
struct M { bit<16> x; bit<16> y; }

parser P(packet_in pkt, out H hdr, inout M m, in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}

control Sub(in bit<16> i, out bit<16> o) {
    apply { o = i + 1; }
}

control C(inout H hdr, inout M m, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    Sub() s;
    apply {
        s.apply(hdr.h.a, m.x);
        s.apply(hdr.h.b, m.y);
        hdr.h.a = m.x + m.y;
    }
}

control D(packet_out pkt, inout H hdr, in M m, in pna_main_output_metadata_t ostd) {
#ifdef DEPARSER
    Sub() s;
#endif
    apply {
#ifdef DEPARSER
        s.apply(hdr.h.a, hdr.h.b);
        s.apply(hdr.h.b, hdr.h.a);
        hdr.h.a = hdr.h.a - 1;
#endif
        pkt.emit(hdr.h);
    }
}

PNA_NIC(P(), C(), D()) main;
