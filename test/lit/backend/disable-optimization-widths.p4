// REQUIRES: p4include, pna-backend
// A block annotated @disable_optimization keeps its expressions as
// written (1 + 1 stays a sum), but the widths of its types, the bounds of
// its slices and its constants are still known where they are written
// with names of constants: a bit<(W)> there is W bits wide, in a control,
// an action and a parser state alike.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s 2>&1 | FileCheck --allow-empty --check-prefix=QUIET %s
// RUN: %veska-json-check %t/out.json
// RUN: python3 %S/Inputs/assignments.py --parser %t/out.json | FileCheck --check-prefix=PARSER %s
// RUN: python3 %S/Inputs/assignments.py %t/out.json | FileCheck %s
// QUIET-NOT: {{error|warning}}
// PARSER:     h.s = ((((h.w & 255) & 65535) << 8) & 65535)
// CHECK:      h.v = (((h.b & 65535) + ((1 + 1) & 65535)) & 65535)
// CHECK-NEXT: h.b = ((((0 & 255) << 4) & 255) | (((((h.w >> 4) & 65535) & 15) & 255) & 15))
// CHECK:      h.w = (((h.w & 255) & 255) & 65535)
// CHECK-NEXT: h.b = (((h.w >> 1) & 65535) & 255)
#include <core.p4>
#include <pna.p4>
const int W = 8;
header h_t { bit<16> w; bit<16> v; bit<8> b; bit<16> s; }
struct H { h_t h; }
struct M { }
parser MyP(packet_in pkt, out H hdr, inout M meta, in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.h);
        @disable_optimization { hdr.h.s = hdr.h.w[W - 1:0] ++ 8w0; }
        transition accept;
    }
}
control MyC(inout H hdr, inout M meta, in pna_main_input_metadata_t istd,
            inout pna_main_output_metadata_t ostd) {
    action a() {
        @disable_optimization {
            const int L = W / 2;
            bit<(W)> v = hdr.h.b;
            hdr.h.v = (bit<16>)v + (16w1 + 16w1);
            hdr.h.b = 4w0 ++ hdr.h.w[L + 3:L];
        }
    }
    apply {
        @disable_optimization {
            hdr.h.w = (bit<16>)((bit<(W)>)hdr.h.w);
            hdr.h.b = hdr.h.w[W:1];
        }
        a();
    }
}
control MyD(packet_out pkt, inout H hdr, in M meta, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}
PNA_NIC(MyP(), MyC(), MyD()) main;
