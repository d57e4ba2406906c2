// REQUIRES: p4include
// An `if` among the statements of a parser state becomes a select on its
// condition: the then and else branches get states of their own, and a join
// state holds what followed the `if` and the old transition. Names already
// taken are not reused; `if` statements in controls stay.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-toy --excludeFrontendPasses RemoveAllUnusedDeclarations,WarnAboutUnusedDeclarations,RemoveRedundantParsers --top4 PassIf_3_RemoveParserControlFlow --dump %t %s
// RUN: FileCheck %s --input-file %t/parser-ifs-0001-P4::PassIf_3_RemoveParserControlFlow.p4
// Without an `if` in a parser nothing runs, not even the renaming.
// RUN: %qzm-toy --excludeFrontendPasses RemoveAllUnusedDeclarations,WarnAboutUnusedDeclarations,RemoveRedundantParsers -DNO_PARSER_IF --top4 PassIf_3_RemoveParserControlFlow --dump %t/none %s
// RUN: not ls %t/none
#include <core.p4>
header h_t { bit<8> f; }
struct hs { h_t h; h_t i; h_t j; }
parser P(packet_in pkt, out hs hdr) {
    state start {
        pkt.extract(hdr.h);
#ifndef NO_PARSER_IF
        if (hdr.h.f == 1) {
            pkt.extract(hdr.i);
        } else {
            hdr.i.setInvalid();
        }
        hdr.h.f = 2;
        if (hdr.h.f == 3) {
            pkt.extract(hdr.j);
        }
#endif
        transition next;
    }
    state next {
        transition start_true;
    }
    state start_true {
        transition accept;
    }
}
// An `if` nested in a branch is converted in the next round.
parser Nested(packet_in pkt, out hs hdr) {
    state start {
        pkt.extract(hdr.h);
#ifndef NO_PARSER_IF
        if (hdr.h.f == 1) {
            pkt.extract(hdr.i);
            if (hdr.i.f == 2) {
                hdr.i.f = 3;
            }
        }
#endif
        transition accept;
    }
}
control C(inout hs hdr) {
    apply {
        if (hdr.h.f == 1) { hdr.h.f = 2; }
    }
}
parser Pr(packet_in pkt, out hs hdr);
control Ct(inout hs hdr);
package Pk(Pr p, Ct c);
Pk(P(), C()) main;
// CHECK-LABEL: state start {
// CHECK-NEXT:    pkt.extract<h_t>(hdr.h);
// CHECK-NEXT:    transition select(hdr.h.f == {{.*}}1) {
// CHECK-NEXT:      true: start_true_0;
// CHECK-NEXT:      false: start_false;
// CHECK-NEXT:    }
// CHECK-NEXT:  }
// CHECK-NEXT:  state start_true_0 {
// CHECK-NEXT:    pkt.extract<h_t>(hdr.i);
// CHECK-NEXT:    transition start_join;
// CHECK-NEXT:  }
// CHECK-NEXT:  state start_false {
// CHECK-NEXT:    hdr.i.setInvalid();
// CHECK-NEXT:    transition start_join;
// CHECK-NEXT:  }
// CHECK-NEXT:  state start_join {
// CHECK-NEXT:    hdr.h.f = {{.*}}2;
// CHECK-NEXT:    transition select(hdr.h.f == {{.*}}3) {
// CHECK-NEXT:      true: start_true_1;
// CHECK-NEXT:      false: start_join_0;
// CHECK-NEXT:    }
// CHECK-NEXT:  }
// CHECK-NEXT:  state start_true_1 {
// CHECK-NEXT:    pkt.extract<h_t>(hdr.j);
// CHECK-NEXT:    transition start_join_0;
// CHECK-NEXT:  }
// CHECK-NEXT:  state start_join_0 {
// CHECK-NEXT:    transition next;
// CHECK-NEXT:  }
// CHECK-LABEL: parser Nested(
// CHECK:         state start {
// CHECK-NEXT:      pkt.extract<h_t>(hdr.h);
// CHECK-NEXT:      transition select(hdr.h.f == {{.*}}1) {
// CHECK-NEXT:        true: start_true_2;
// CHECK-NEXT:        false: start_join_1;
// CHECK-NEXT:      }
// CHECK-NEXT:    }
// CHECK-NEXT:    state start_true_2 {
// CHECK-NEXT:      pkt.extract<h_t>(hdr.i);
// CHECK-NEXT:      transition select(hdr.i.f == {{.*}}2) {
// CHECK-NEXT:        true: start_true_2_true;
// CHECK-NEXT:        false: start_true_2_join;
// CHECK-NEXT:      }
// CHECK-NEXT:    }
// CHECK-NEXT:    state start_true_2_true {
// CHECK-NEXT:      hdr.i.f = {{.*}}3;
// CHECK-NEXT:      transition start_true_2_join;
// CHECK-NEXT:    }
// CHECK-NEXT:    state start_true_2_join {
// CHECK-NEXT:      transition start_join_1;
// CHECK-NEXT:    }
// CHECK-NEXT:    state start_join_1 {
// CHECK-NEXT:      transition accept;
// CHECK-NEXT:    }
// CHECK:       control C(
// CHECK:         if (hdr.h.f == {{.*}}1) {
