// REQUIRES: p4include, pna-backend
// Conditionals nested in either alternative: every literal takes the width of
// the field it meets, at whatever depth and on whichever side it stands, a
// generic call's result too; a literal that does not fit is reported where it
// stands, and the whole program compiles.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna --top4 FrontEnd_.*TypeInference --dump %t -o %t/out.json %s 2> %t/err.txt
// RUN: FileCheck %s --input-file %t/nested-conditionals-0001-FrontEnd_*_TypeInference.p4
// RUN: FileCheck --check-prefix=FIT %s --input-file %t/err.txt
// RUN: test -s %t/out.json
// An alternative that does not type, nested below alternatives that do, is
// reported at that conditional with status 1; so are two literals alone.
// RUN: %not %qzm-pna -DBAD=1 -o %t/bad.json %s 2>&1 | FileCheck --check-prefix=BAD "--implicit-check-not=] error:" %s
// RUN: test ! -e %t/bad.json
// RUN: %not %qzm-pna -DBAD=2 %s 2>&1 | FileCheck --check-prefix=WIDTH "--implicit-check-not=] error:" %s
#include <core.p4>
#include <pna.p4>

T id<T>(in T x) { return x; }
header h_t { bit<8> f; bit<16> g; }
struct H { h_t a; }
struct M { bit<8> m; }
parser P(packet_in pkt, out H hdr, inout M meta, in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.a); transition accept; }
}
control C(inout H hdr, inout M meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    apply {
#if BAD == 1
        hdr.a.f = hdr.a.f == 1 ? 1 : (hdr.a.f == 2 ? (hdr.a.f == 3 ? true : hdr.a.f) : 2);
// BAD: nested-conditionals.p4([[# @LINE-1]]): [--Werror=type-error] error: '?:'
// BAD-NEXT: hdr.a.f = hdr.a.f == 1 ? 1 : (hdr.a.f == 2 ? (hdr.a.f == 3 ? true : hdr.a.f) : 2);
// BAD-NEXT: {{^ *\^{29}$}}
// BAD: Cannot unify type 'bit<8>' with type 'bool'
// BAD: The expressions in a ?: conditional have different types 'bool' and 'bit<8>'
#elif BAD == 2
        hdr.a.f = hdr.a.f == 1 ? hdr.a.f : (hdr.a.f == 2 ? 5 : 6);
// WIDTH: nested-conditionals.p4([[# @LINE-1]]): [--Werror=type-error] error: Width must be specified for at least one of 5 or 6
// WIDTH-NEXT: hdr.a.f = hdr.a.f == 1 ? hdr.a.f : (hdr.a.f == 2 ? 5 : 6);
// WIDTH-NEXT: {{^ *\^$}}
#else
        hdr.a.f = hdr.a.f == 1 ? 255 : (hdr.a.f == 2 ? 254 : (hdr.a.f == 3 ? hdr.a.f : 253));
        // CHECK: hdr.a.f = (hdr.a.f == (bit<8>)1 ? 8w255 : (hdr.a.f == (bit<8>)2 ? 8w254 : (hdr.a.f == (bit<8>)3 ? hdr.a.f : 8w253)));
        hdr.a.g = hdr.a.f == 4 ? hdr.a.g : (hdr.a.f == 5 ? 65535 : (hdr.a.f == 6 ? hdr.a.g : 9));
        // CHECK: hdr.a.g = (hdr.a.f == (bit<8>)4 ? hdr.a.g : (hdr.a.f == (bit<8>)5 ? 16w65535 : (hdr.a.f == (bit<8>)6 ? hdr.a.g : 16w9)));
        hdr.a.g = hdr.a.f == 7 ? id(7) : (hdr.a.f == 8 ? id(8) : hdr.a.g);
        // CHECK: hdr.a.g = (hdr.a.f == (bit<8>)7 ? id(16w7) : (hdr.a.f == (bit<8>)8 ? id(16w8) : hdr.a.g));
        hdr.a.f = hdr.a.f == 9 ? 3 : (hdr.a.f == 10 ? (hdr.a.f == 11 ? hdr.a.f : 300) : 4);
        // CHECK: hdr.a.f = (hdr.a.f == (bit<8>)9 ? 8w3 : (hdr.a.f == (bit<8>)10 ? (hdr.a.f == (bit<8>)11 ? hdr.a.f : 8w44) : 8w4));
// FIT: nested-conditionals.p4([[# @LINE-2]]): [--Wwarn=mismatch] warning: 8w300: value does not fit in 8 bits
// FIT-NEXT: hdr.a.f = hdr.a.f == 9 ? 3 : (hdr.a.f == 10 ? (hdr.a.f == 11 ? hdr.a.f : 300) : 4);
// FIT-NEXT: {{^ *\^{3}$}}
#endif
    }
}
control D(packet_out pkt, inout H hdr, in M meta, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.a); }
}
PNA_NIC(P(), C(), D()) main;
