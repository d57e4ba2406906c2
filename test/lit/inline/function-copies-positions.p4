// REQUIRES: p4include, pna-backend
// The copies between a function's arguments and its parameters stand at the
// call: in the pipeline description their source is the call, and the
// refusals of a target that cannot run them point at the call, once per
// call, quoting it; the function's own statements keep their places.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s 2> %t/err.txt
// RUN: test ! -s %t/err.txt
// RUN: %veska-json-check %t/out.json
// RUN: python3 -c "import json, sys; [print(p['op'], p.get('source_info', {}).get('source_fragment')) for a in json.load(open(sys.argv[1]))['actions'] for p in a['primitives']]" %t/out.json | FileCheck %s
// CHECK: assign_header bump(hdr.h)
// CHECK-NEXT: assign x.a = x.a + 1
// CHECK-NEXT: assign_header bump(hdr.h)
// RUN: %not %qzm-pna -DDEPARSER -o %t/dep.json %s 2>&1 | FileCheck --check-prefix=DEP --implicit-check-not=error: %s
// DEP: ([[# @LINE + 40]]): [--Werror=unsupported] error: bump(hdr.h): not supported within a deparser on this target
// DEP: ([[# @LINE + 14]]): [--Werror=unsupported] error: x.a = x.a + 1: not supported within a deparser on this target
// RUN: %not %qzm-pna -DPREDICATED -o %t/pred.json %s 2>&1 | FileCheck --check-prefix=PRED --implicit-check-not=error: %s
// PRED: ([[# @LINE + 22]]): [--Werror=target-error] error: bump(hdr.h): Conditional execution in actions unsupported on this target
// An out header argument is made invalid at the call too (that reset had no
// position and named the parameter's copy, q_0.setInvalid()).
// RUN: %not %qzm-pna -DOUT -o %t/out2.json %s 2>&1 | FileCheck --check-prefix=OUT --implicit-check-not=error: %s
// OUT: ([[# @LINE + 22]]): [--Werror=target-error] error: clear(hdr.h): Conditional execution in actions unsupported on this target
#include <core.p4>
#include <pna.p4>

header h_t { bit<8> a; bit<8> b; }
struct H { h_t h; }
struct M { bit<8> m; }

void bump(inout h_t x) { x.a = x.a + 1; }
@noWarn("unused") void clear(out h_t x) { }

parser P(packet_in pkt, out H hdr, inout M meta, in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}

control C(inout H hdr, inout M meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
#ifdef PREDICATED
    action a(bit<8> v) { if (v == 3) { bump(hdr.h); } }
    table t { key = { hdr.h.b : exact; } actions = { a; } }
    apply { t.apply(); }
#elif defined(OUT)
    action a(bit<8> v) { if (v == 3) { clear(hdr.h); } }
    table t { key = { hdr.h.b : exact; } actions = { a; } }
    apply { t.apply(); }
#else
    apply { bump(hdr.h); }
#endif
}

control D(packet_out pkt, inout H hdr, in M meta, in pna_main_output_metadata_t ostd) {
    apply {
#ifdef DEPARSER
        bump(hdr.h);
#endif
        pkt.emit(hdr.h);
    }
}

PNA_NIC(P(), C(), D()) main;
