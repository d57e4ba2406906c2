// REQUIRES: p4include
// Comparisons of structured values become conjunctions of scalar ones, with
// validity tests for headers; copies of structs become copies of their
// fields, through a temporary where the two sides may overlap; header copies
// stay whole.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-toy --excludeFrontendPasses SimplifyDefUse,UniqueNames --top4 "MidEnd_.*_SimplifyComparisons,MidEnd_.*_CopyStructures" --dump %t %s
// RUN: FileCheck --check-prefix=CMP %s --input-file %t/comparisons-copies-0001-P4::VESKA::PnaNicMidEnd_*_SimplifyComparisons.p4
// RUN: FileCheck --check-prefix=COPY %s --input-file %t/comparisons-copies-0002-P4::VESKA::PnaNicMidEnd_*_CopyStructures.p4
// A copy from a call of a structure is refused.
// RUN: %not %qzm-pna -DCALL %s 2>&1 | FileCheck --check-prefix=CALL %s
// CALL: error: make(): functions or methods returning structures are not supported on this target
#include <core.p4>
struct S { bit<8> a; bit<8> b; }
struct O { S s; bit<4> c; }
header H { bit<8> a; }
extern S make();

// CMP-LABEL: apply {
// CMP-NEXT:      r = true && x.a == y.a && x.b == y.b;
// CMP-NEXT:      r = !(true && x.a == y.a && x.b == y.b);
// CMP-NEXT:      r = !h.isValid() && !g.isValid() || h.isValid() && g.isValid() && h.a == g.a;
// CMP-NEXT:      r = true && x.a == 8w1 && x.b == 8w2;
// CMP-NEXT:      r = true && (true && o.s.a == p.s.a && o.s.b == p.s.b) && o.c == p.c;
// CMP-NEXT:      r = true && (!hs[0].isValid() && !gs[0].isValid() || hs[0].isValid() && gs[0].isValid() && hs[0].a == gs[0].a) && (!hs[1].isValid() && !gs[1].isValid() || hs[1].isValid() && gs[1].isValid() && hs[1].a == gs[1].a);

// COPY-LABEL: control C(
// COPY-NEXT:     S tmp;
// COPY:          apply {
// COPY:              x.a = 8w1;
// COPY-NEXT:         x.b = y.a;
// COPY-NEXT:         o.s.a = p.s.a;
// COPY-NEXT:         o.s.b = p.s.b;
// COPY-NEXT:         o.c = p.c;
// COPY-NEXT:         {
// COPY-NEXT:             tmp.a = x.a;
// COPY-NEXT:             tmp.b = x.b;
// COPY-NEXT:             x.a = tmp.a;
// COPY-NEXT:             x.b = tmp.b;
// COPY-NEXT:         }
// COPY-NEXT:         h = g;
// COPY-NEXT:         hs[0] = gs[0];
// COPY-NEXT:         hs[1] = gs[1];
// COPY-NEXT:     }
control C(inout S x, inout S y, inout H h, inout H g, inout O o, inout O p, inout H[2] hs,
          inout H[2] gs, out bool r) {
    apply {
        r = x == y;
        r = x != y;
        r = h == g;
        r = x == { 8w1, 8w2 };
        r = o == p;
        r = hs == gs;
        x = { b = y.a, a = 1 };
        o = p;
        x = x;
        h = g;
        hs = gs;
#ifdef CALL
        x = make();
#endif
    }
}
control CT(inout S x, inout S y, inout H h, inout H g, inout O o, inout O p, inout H[2] hs,
           inout H[2] gs, out bool r);
package Top(CT c);
Top(C()) main;
