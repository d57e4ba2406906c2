// REQUIRES: p4include
// A stack's size is known at compile time: a static_assert on it, or on a
// constant initialised from it, is decided like one on a literal; so is one
// comparing enumeration members, and one on a constant that an assertion
// sets (`const bool ok = static_assert(...)`).
// RUN: %qzm-pna -o %t.json %s 2>&1 | FileCheck --allow-empty --implicit-check-not=error: %s
// RUN: %not %qzm-pna -DWRONG -o %t.json %s 2>&1 | FileCheck --check-prefix=WRONG --implicit-check-not=error: %s
#include <core.p4>
#include <pna.p4>

header h_t { bit<8> a; }
enum bit<8> E { A = 3, B = 4 }
enum Plain { X, Y }
const int WIDTH = 8;
const bool WIDE = static_assert(WIDTH >= 8, "narrow");
const bool BOTH = WIDE && static_assert(WIDTH < 64);
struct H { h_t[5] st; }
struct M { bit<8> m; }

parser P(packet_in pkt, out H hdr, inout M meta, in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.st.next); transition accept; }
}

control C(inout H hdr, inout M meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    apply {
        static_assert(hdr.st.size == 5, "five elements");
        const bit<32> n = hdr.st.size;
        const bit<32> twice = n + n;
        static_assert(twice == 10);
        static_assert(E.A != E.B && (bit<8>)E.B == 4);
        static_assert(Plain.X != Plain.Y);
        const bool local = static_assert(twice > n);
        static_assert(WIDE && local, "asserted constants");
        static_assert(BOTH);
#ifdef WRONG
        static_assert(hdr.st.size == 4, "four elements");
// WRONG: static-assert-constants.p4([[# @LINE-1]]): [--Werror=expected] error: {{.*}}: four elements
        static_assert(n > 5);
// WRONG: static-assert-constants.p4([[# @LINE-1]]): [--Werror=expected] error: {{.*}}: static_assert failed
        static_assert(!WIDE, "not wide");
// WRONG: static-assert-constants.p4([[# @LINE-1]]): [--Werror=expected] error: {{.*}}: not wide
#endif
        meta.m = (bit<8>)n;
    }
}

control D(packet_out pkt, inout H hdr, in M meta, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.st); }
}

PNA_NIC(P(), C(), D()) main;
