// REQUIRES: p4include
// A header with struct fields becomes a flat header with one field per
// leaf, numbered in depth-first order; a struct of the package's interface
// with struct fields becomes a flat struct, and the accesses through the
// parameters of parsers, controls and deparsers name the flat fields. A
// struct-valued field read whole becomes a struct expression; writing one
// is refused (a whole assignment is split into leaves before, so what is
// left is an out argument).
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-toy --excludeFrontendPasses SimplifyDefUse,UniqueNames --top4 "MidEnd_.*_FlattenHeaders,MidEnd_.*_FlattenInterfaceStructs,MidEndLast" --dump %t %s
// RUN: FileCheck --check-prefix=HDR %s --input-file %t/flatten-0001-P4::VESKA::PnaNicMidEnd_*_FlattenHeaders.p4
// RUN: FileCheck --check-prefix=IFC %s --input-file %t/flatten-0002-P4::VESKA::PnaNicMidEnd_*_FlattenInterfaceStructs.p4
// RUN: ls %t | FileCheck --check-prefix=END %s
// END: MidEndLast.p4
// RUN: %not %qzm-pna --excludeFrontendPasses SimplifyDefUse,UniqueNames -DWRITE_HEADER %s 2>&1 | FileCheck --check-prefix=WHDR %s
// WHDR: error: hdr.k.f: writing to a structure nested in a header is not supported
// RUN: %not %qzm-pna --excludeFrontendPasses SimplifyDefUse,UniqueNames -DWRITE_META %s 2>&1 | FileCheck --check-prefix=WMETA %s
// WMETA: error: m.f: writing to a structure is not supported on this target
#include <core.p4>
struct T { bool y; }
struct S { bit<2> x; T t; }
struct F { bit<8> q; }
header K { F f; }

// HDR-LABEL: header H {
// HDR-NEXT:      bit<8> _a0;
// HDR-NEXT:      bit<2> _s_x1;
// HDR-NEXT:      bool   _s_t_y2;
// HDR-NEXT:      bit<4> _b3;
// HDR-NEXT:      bit<2> _pad4;
// HDR-NEXT:  }
header H { bit<8> a; S s; bit<4> b; bit<2> pad; }
struct Hs { H h; K k; }

// IFC-LABEL: struct M {
// IFC-NEXT:      bit<8> _a0;
// IFC-NEXT:      bit<2> _s_x1;
// IFC-NEXT:      bool   _s_t_y2;
// IFC-NEXT:      bit<4> _b3;
// IFC-NEXT:      bit<8> _f_q4;
// IFC-NEXT:  }
struct M { bit<8> a; S s; bit<4> b; F f; }
extern void use(in S s);
extern void fill(out F f);

// HDR-LABEL: parser P(
// HDR:           hdr.h._s_x1 = 2w1;
// IFC-LABEL: parser P(
// IFC:           m._a0 = hdr.h._a0;
// IFC-NEXT:      m._s_t_y2 = hdr.h._s_t_y2;
parser P(packet_in pkt, out Hs hdr, out M m) {
    state start {
        pkt.extract(hdr.h);
        hdr.h.s.x = 1;
        m.a = hdr.h.a;
        m.s.t.y = hdr.h.s.t.y;
        transition accept;
    }
}

// HDR-LABEL: control C(
// HDR:           use((S){x = hdr.h._s_x1,t = (T){y = hdr.h._s_t_y2}});
// IFC-LABEL: control C(
// IFC:           m._b3 = hdr.h._b3;
// IFC-NEXT:      use((S){x = m._s_x1,t = (T){y = m._s_t_y2}});
control C(inout Hs hdr, inout M m) {
    apply {
        use(hdr.h.s);
        m.b = hdr.h.b;
        use(m.s);
#ifdef WRITE_HEADER
        fill(hdr.k.f);
#endif
#ifdef WRITE_META
        fill(m.f);
#endif
    }
}

// IFC-LABEL: control D(
// IFC:           if (m._s_t_y2) {
// IFC-NEXT:          o.emit<H>(hdr.h);
control D(packet_out o, in Hs hdr, in M m) {
    apply {
        if (m.s.t.y) {
            o.emit(hdr.h);
        }
    }
}

parser PT<HT, MT>(packet_in pkt, out HT hdr, out MT m);
control CT<HT, MT>(inout HT hdr, inout MT m);
control DT<HT, MT>(packet_out o, in HT hdr, in MT m);
package Top<HT, MT>(PT<HT, MT> p, CT<HT, MT> c, DT<HT, MT> d);
Top(P(), C(), D()) main;
