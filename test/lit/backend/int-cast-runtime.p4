// REQUIRES: p4include, pna-backend
// A field cast to `int` at run time keeps its whole value (it was once
// masked to no bits at all, so a comparison became false and a sum became
// its constant); a value of type int narrowed to bits is masked to their
// width. A shift by such a value has no width to bound it: refused.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s
// RUN: python3 -c "import json,sys; d=json.load(open(sys.argv[1])); [print('cond', json.dumps(c['expression'])) for p in d['pipelines'] for c in p['conditionals']]; [print('prim', json.dumps(q['parameters'])) for a in d['actions'] for q in a['primitives']]" %t/out.json | FileCheck %s
// CHECK: cond {"type": "expression", "value": {"op": "==", "left": {"type": "field", "value": ["h", "b"]}, "right": {"type": "hexstr", "value": "0x3"}}}
// CHECK: prim [{"type": "field", "value": ["h", "x"]}, {"type": "expression", "value": {"type": "expression", "value": {"op": "&", "left": {"type": "expression", "value": {"op": "+", "left": {"type": "field", "value": ["h", "b"]}, "right": {"type": "hexstr", "value": "0x3"}}}, "right": {"type": "hexstr", "value": "0xffff"}}}}]
// CHECK: prim [{"type": "field", "value": ["h", "b"]}, {"type": "expression", "value": {"type": "expression", "value": {"op": "&", "left": {"type": "expression", "value": {"op": "+", "left": {"type": "field", "value": ["h", "b"]}, "right": {"type": "hexstr", "value": "0xf"}}}, "right": {"type": "hexstr", "value": "0x0f"}}}}]
// An int alternative of a conditional takes the other's width (a temporary
// for the conditional once met the int value and stopped the compile).
// RUN: %qzm-pna -DMUX -o %t/mux.json %s
// RUN: python3 -c "import json,sys; d=json.load(open(sys.argv[1])); [print('prim', json.dumps(q['parameters'])) for a in d['actions'] for q in a['primitives']]" %t/mux.json | FileCheck --check-prefix=MUX %s
// MUX: prim [{"type": "field", "value": ["scalars", "[[TMP:.*]]"]}, {"type": "expression", "value": {"type": "expression", "value": {"op": "&", "left": {"type": "field", "value": ["h", "b"]}, "right": {"type": "hexstr", "value": "0xffff"}}}}]
// RUN: %not %qzm-pna -DSHIFT -o %t/shift.json %s 2>&1 | FileCheck --check-prefix=SHIFT %s
// RUN: %not %qzm-pna -DSLICE -o %t/slice.json %s 2>&1 | FileCheck --check-prefix=SLICE %s
// RUN: test ! -e %t/shift.json && test ! -e %t/slice.json
// The refusal quotes what was written, the type as int.
// SHIFT: error: hdr.h.x << (int)hdr.h.b: a shift amount of type int must be a compile-time constant on this target
// SHIFT-NOT: Compiler Bug
// SLICE: error: hdr.h.x{{\[}}((int)hdr.h.b) +: 4]: the base of a slice of type int must be a compile-time constant on this target
// SLICE-NOT: Compiler Bug
#include <core.p4>
#include <pna.p4>

header h_t { bit<16> x; bit<4> b; bit<4> pad; }
struct headers_t { h_t h; }
struct meta_t { bit<8> m; }

parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}
control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    apply {
        if ((int)hdr.h.b == 3) {
            hdr.h.x = (bit<16>)((int)hdr.h.b + 3);
        }
        hdr.h.b = (bit<4>)((int)hdr.h.b + 15);
#ifdef MUX
        hdr.h.x = hdr.h.isValid() ? hdr.h.x : (int)hdr.h.b;
#endif
#ifdef SHIFT
        hdr.h.x = hdr.h.x << (int)hdr.h.b;
#endif
#ifdef SLICE
        hdr.h.b = hdr.h.x[((int)hdr.h.b) +: 4];
#endif
    }
}
control D(packet_out pkt, inout headers_t hdr, in meta_t meta, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}
PNA_NIC(P(), C(), D()) main;
