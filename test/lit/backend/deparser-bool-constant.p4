// REQUIRES: p4include, pna-backend
// A deparser writes constants into headers before emitting them; a bool
// constant is written as its bit, as an integer one is.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s 2> %t/err.txt
// RUN: test ! -s %t/err.txt
// RUN: %veska-json-check %t/out.json
// RUN: python3 -c "import json, sys; [print(p['op'], json.dumps(p['parameters'])) for p in json.load(open(sys.argv[1]))['deparsers'][0]['primitives']]" %t/out.json | FileCheck %s
// CHECK: assign [{"type": "field", "value": ["f", "seen"]}, {"type": "expression", {{.*}}"op": "b2d", "left": null, "right": {"type": "bool", "value": true}
// CHECK-NEXT: assign [{"type": "field", "value": ["f", "pad"]}, {"type": "hexstr", "value": "0x05"}]
// CHECK-NOT: assign
// A header built on the spot and emitted is refused, at the value written:
// the deparser cannot make a header valid.
// RUN: %not %qzm-pna -DLITERAL -o %t/literal.json %s 2>&1 | FileCheck --check-prefix=LITERAL --implicit-check-not=error: %s
// LITERAL: deparser-bool-constant.p4([[#LINE:]]): [--Werror=unsupported] error: {seen = false, pad = 1}: not supported within a deparser on this target
#include <core.p4>
#include <pna.p4>

header flag_t { bool seen; bit<7> pad; }
struct H { flag_t f; }
struct M { }

parser P(packet_in pkt, out H hdr, inout M m, in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.f); transition accept; }
}

control C(inout H hdr, inout M m, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    apply { }
}

control D(packet_out pkt, inout H hdr, in M m, in pna_main_output_metadata_t ostd) {
    apply {
        hdr.f.seen = true;
        hdr.f.pad = 5;
        pkt.emit(hdr.f);
#ifdef LITERAL
        pkt.emit((flag_t){seen = false, pad = 1});
#endif
    }
}

PNA_NIC(P(), C(), D()) main;
