// REQUIRES: p4include
// An extract in a generic parser is checked against the header type each
// instance binds, as a direct one is: a varbit field comes with the length
// argument and only with it. A fault is reported once, at the argument as
// the generic parser wrote it, however many instances share it, and no
// pipeline is written.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %not %qzm-pna -o %t/one.json %s 2>&1 | FileCheck %s --check-prefix=ONE --implicit-check-not=error:
// RUN: %not test -e %t/one.json
// RUN: %not %qzm-pna -DTWO -o %t/two.json %s 2>&1 | FileCheck %s --check-prefix=TWO --implicit-check-not=error:
// RUN: %not test -e %t/two.json
// RUN: %qzm-pna -DGOOD -o %t/good.json %s 2>&1 | FileCheck %s --allow-empty --check-prefix=GOOD
// RUN: %veska-json-check %t/good.json
// GOOD-NOT: {{.}}
#include <core.p4>
#include <pna.p4>
header h_t { bit<8> a; bit<8> b; }
header v_t { bit<8> l; varbit<32> d; }
struct H { h_t h; v_t v; h_t g; }
struct M { }

#if defined(TWO) || defined(GOOD)
parser Sub<T>(packet_in p, out T o) { state start { p.extract(o, 16); transition accept; } }
// TWO: generic-extract-varbit.p4([[# @LINE-1]]): [--Werror=type-error] error: o: argument should contain a varbit field
#else
parser Sub<T>(packet_in p, out T o) { state start { p.extract(o); transition accept; } }
// ONE: generic-extract-varbit.p4([[# @LINE-1]]): [--Werror=type-error] error: o: argument cannot contain varbit fields
#endif

parser P(packet_in pkt, out H hdr, inout M meta, in pna_main_parser_input_metadata_t istd) {
#if defined(TWO)
    Sub<h_t>() s;
    Sub<h_t>() t;
    state start { s.apply(pkt, hdr.h); t.apply(pkt, hdr.g); transition accept; }
#elif defined(GOOD)
    Sub<v_t>() s;
    state start { pkt.extract(hdr.h); s.apply(pkt, hdr.v); transition accept; }
#else
    Sub<v_t>() s;
    Sub<v_t>() t;
    v_t w;
    state start { s.apply(pkt, hdr.v); t.apply(pkt, w); transition accept; }
#endif
}
control C(inout H hdr, inout M meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    apply { }
}
control D(packet_out pkt, inout H hdr, in M meta, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr); }
}
PNA_NIC(P(), C(), D()) main;
