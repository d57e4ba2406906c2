// REQUIRES: p4include
// Before the annotation checks, a declaration whose "name" annotation is no
// single string is called by its declared name: two actions of one name
// that carry names are reported as duplicates under that name (not as
// "name"), and a name that is no string, on an action the program uses, is
// refused by the annotation check with its own message at the value.
// RUN: %not %qzm-pna -DCASE=1 %s 2>&1 | FileCheck --check-prefix=DUP %s
// RUN: %not %qzm-pna -DCASE=2 %s 2>&1 | FileCheck --check-prefix=VALUE --implicit-check-not=error: %s
// RUN: %not %qzm-pna -DCASE=3 %s 2>&1 | FileCheck --check-prefix=COUNT --implicit-check-not=error: %s
// VALUE-NOT: should contain a string
// COUNT-NOT: should contain a string
#include <core.p4>
#include <pna.p4>
header h_t { bit<8> a; }
struct H { h_t h; }
struct M { }
parser P(packet_in pkt, out H hdr, inout M m, in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}
control C(inout H hdr, inout M m, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
#if CASE == 1
// DUP: name-annotation-declared-name.p4([[# @LINE+1]]): [--Werror=duplicate] error: a2: Duplicates declaration a2
    @name("x") action a2() { } @name("y") action a2() { }
#elif CASE == 2
// VALUE: name-annotation-declared-name.p4([[# @LINE+1]]): [--Werror=type-error] error: 3: @name annotation's value must be a string
    @name(3) action a2() { hdr.h.a = 1; }
#else
// COUNT: name-annotation-declared-name.p4([[# @LINE+1]]): [--Werror=invalid] error: @name: annotation must have exactly 1 argument
    @name["x", "y"] action a2() { hdr.h.a = 1; }
#endif
    apply { a2(); }
}
control D(packet_out pkt, inout H hdr, in M m, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}
PNA_NIC(P(), C(), D()) main;
