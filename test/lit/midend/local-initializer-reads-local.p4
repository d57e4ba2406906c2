// REQUIRES: p4include, pna-backend
// With the front end's moving of initializers excluded, a control's own
// variable may keep an initial value that reads another one. The mid end's
// copy propagation puts that value in its reads; the variable it reads
// stays declared (it was removed, and the program failed with "a:
// declaration not found"). A variable read that way with no initial value
// starts at zero, and the program compiles; one with a nonzero initial value is refused where it is
// written, naming the pass.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna --excludeFrontendPasses MoveInitializers -o %t/out.json %s 2>&1 \
// RUN:   | FileCheck --allow-empty --check-prefix=FULL %s
// RUN: %veska-json-check %t/out.json
// RUN: python3 -c "import json, sys; print([p['parameters'] for a in json.load(open(sys.argv[1]))['actions'] for p in a['primitives'] if p['op'] == 'assign'])" %t/out.json \
// RUN:   | FileCheck --check-prefix=JSON %s
// JSON: {{\[\[\{'type': 'field', 'value': \['h', 'b'\]\}, \{'type': 'field', 'value': \['scalars', 'a_0'\]\}\]}}
// RUN: %not %qzm-pna -DVALUED --excludeFrontendPasses MoveInitializers -o %t/valued.json %s 2>&1 \
// RUN:   | FileCheck --check-prefix=VALUED --implicit-check-not=error: %s
// RUN: %qzm-pna -DVALUED -o %t/full.json %s 2>&1 | FileCheck --allow-empty --check-prefix=FULL %s
// RUN: %veska-json-check %t/full.json
// FULL-NOT: {{.}}
#include <core.p4>
#include <pna.p4>

header h_t { bit<8> a; bit<8> b; bit<8> c; }
struct headers_t { h_t h; }
struct meta_t { }

parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}

control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
#ifdef VALUED
    // VALUED: local-initializer-reads-local.p4([[# @LINE+1]]): [--Werror=unsupported] error: C.a: a parser's or control's own variable is given its initial value only by MoveInitializers, which cannot be excluded here
    bit<8> a = 5;
#else
    bit<8> a;
#endif
    bit<8> b = a;
    apply {
        hdr.h.b = b;
    }
}

control D(packet_out pkt, inout headers_t hdr, in meta_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}

PNA_NIC(P(), C(), D()) main;
