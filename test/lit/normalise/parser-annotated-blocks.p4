// REQUIRES: p4include, pna-backend
// A block with annotations in a parser state (no block annotation means
// anything in this target's parser) runs its statements in order as the
// state's own: the `if` statements in it, or in the annotated branch of an
// `if`, become selects like any other, and a declaration in it is moved out
// to the parser.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -O0 -o %t/O0.json %s
// RUN: %qzm-pna -o %t/out.json --top4 FrontEndLast --dump %t %s
// RUN: FileCheck %s --input-file %t/parser-annotated-blocks-0001-FrontEnd_*_FrontEndLast.p4
#include <core.p4>
#include <pna.p4>
header h_t { bit<8> a; bit<8> b; }
struct headers_t { h_t h; h_t i; }
struct meta_t { bit<8> x; bit<8> y; }
// CHECK-LABEL: parser P(
// CHECK-NEXT:    bit<8> t;
// CHECK-NEXT:    state start {
// CHECK-NEXT:      pkt.extract<h_t>(hdr.h);
// CHECK-NEXT:      transition select(hdr.h.a == 8w1) {
// CHECK-NEXT:        true: start_true;
// CHECK-NEXT:        false: start_join;
// CHECK-NEXT:      }
// CHECK-NEXT:    }
// CHECK-NEXT:    state start_true {
// CHECK-NEXT:      meta.x = 8w1;
// CHECK-NEXT:      transition select(hdr.h.b == 8w2) {
// CHECK-NEXT:        true: start_true_true;
// CHECK-NEXT:        false: start_true_join;
// CHECK-NEXT:      }
// CHECK-NEXT:    }
// CHECK-NEXT:    state start_true_true {
// CHECK-NEXT:      pkt.extract<h_t>(hdr.i);
// CHECK-NEXT:      transition start_true_join;
// CHECK-NEXT:    }
// CHECK-NEXT:    state start_true_join {
// CHECK-NEXT:      transition start_join;
// CHECK-NEXT:    }
// CHECK-NEXT:    state start_join {
// CHECK-NEXT:      transition select(hdr.h.a == 8w3) {
// CHECK-NEXT:        true: start_true_0;
// CHECK-NEXT:        false: start_join_0;
// CHECK-NEXT:      }
// CHECK-NEXT:    }
// CHECK-NEXT:    state start_true_0 {
// CHECK-NEXT:      meta.x = 8w7;
// CHECK-NEXT:      transition start_join_0;
// CHECK-NEXT:    }
// CHECK-NEXT:    state start_join_0 {
// CHECK-NEXT:      t = hdr.h.b;
// CHECK-NEXT:      meta.y = t;
// CHECK-NEXT:      meta.y = meta.y + 8w1;
// CHECK-NEXT:      transition accept;
// CHECK-NEXT:    }
// CHECK-NEXT:  }
parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.h);
        if (hdr.h.a == 1) @foo {
            meta.x = 1;
            if (hdr.h.b == 2) { pkt.extract(hdr.i); }
        }
        @bar { if (hdr.h.a == 3) { meta.x = 7; } }
        @baz { bit<8> t = hdr.h.b; meta.y = t; @qux { meta.y = meta.y + 1; } }
        transition accept;
    }
}
control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    apply { hdr.h.b = meta.x + meta.y; }
}
control D(packet_out pkt, inout headers_t hdr, in meta_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); pkt.emit(hdr.i); }
}
PNA_NIC(P(), C(), D()) main;
