// REQUIRES: p4include, pna-backend
// The target moves a stack's elements by the count of push_front and
// pop_front as a number of places: a negative count is refused at it, with
// optimisation or without, and no pipeline description is written. A count
// of 0 moves nothing and is taken.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/ok.json %s 2> %t/ok.txt
// RUN: test ! -s %t/ok.txt
// RUN: %veska-json-check %t/ok.json
// RUN: %not %qzm-pna -DNEGATIVE -o %t/bad.json %s 2>&1 | FileCheck --implicit-check-not=error: %s
// RUN: %not %qzm-pna -O0 -DNEGATIVE -o %t/bad.json %s 2>&1 | FileCheck --implicit-check-not=error: %s
// RUN: test ! -e %t/bad.json
// CHECK: ([[# @LINE + 17]]): [--Werror=invalid] error: -1: the count of pop_front must not be negative
// CHECK: ([[# @LINE + 17]]): [--Werror=invalid] error: -2: the count of push_front must not be negative
#include <core.p4>
#include <pna.p4>

header h_t { bit<8> a; }
struct H { h_t[3] st; }
struct M { bit<8> x; }

parser P(packet_in pkt, out H hdr, inout M m, in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.st.next); transition accept; }
}

control C(inout H hdr, inout M m, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    apply {
#ifdef NEGATIVE
        hdr.st.pop_front(-1);
        hdr.st.push_front(-2);
#else
        hdr.st.pop_front(0);
        hdr.st.push_front(1);
#endif
        m.x = hdr.st[0].a;
    }
}

control D(packet_out pkt, inout H hdr, in M m, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.st); }
}

PNA_NIC(P(), C(), D()) main;
