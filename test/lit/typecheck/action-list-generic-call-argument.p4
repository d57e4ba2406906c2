// REQUIRES: p4include, pna-backend
// A call of a generic function bound in the actions list and given again,
// with the same arguments, by the default action or an entry is the same
// argument: each call gets its own copy of the function, which is no
// reason to refuse it. Other arguments are still refused.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -DCASE=1 -o %t/1.json %s 2>&1 | FileCheck --allow-empty --check-prefix=SAME %s
// RUN: %veska-json-check %t/1.json
// RUN: %qzm-pna -DCASE=2 -o %t/2.json %s 2>&1 | FileCheck --allow-empty --check-prefix=SAME %s
// RUN: %veska-json-check %t/2.json
// RUN: %not %qzm-pna -DCASE=3 -o %t/3.json %s 2>&1 | FileCheck --check-prefix=OTHER %s
// SAME-NOT: {{error:|Compiler Bug}}
// OTHER: error: same(hdr.h.b): argument does not match declaration in actions list: same(hdr.h.a)
#include <core.p4>
#include <pna.p4>
header h_t { bit<8> a; bit<8> b; bit<16> c; }
struct H { h_t h; }
struct M { bit<8> m; }
T same<T>(in T v) { return v; }
parser P(packet_in pkt, out H hdr, inout M meta, in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}
control C(inout H hdr, inout M meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    action d(in bit<8> x, bit<8> v) { meta.m = x + v; }
#if CASE == 1
    table t { key = { meta.m : exact; } actions = { d(same(hdr.h.a)); }
              default_action = d(same(hdr.h.a), 3); }
#elif CASE == 2
    table t { key = { meta.m : exact; } actions = { d(same<bit<8>>(hdr.h.a)); }
              const entries = { 1 : d(same<bit<8>>(hdr.h.a), 4); } }
#elif CASE == 3
    table t { key = { meta.m : exact; } actions = { d(same(hdr.h.a)); }
              default_action = d(same(hdr.h.b), 3); }
#endif
    apply { t.apply(); }
}
control D(packet_out pkt, inout H hdr, in M meta, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}
PNA_NIC(P(), C(), D()) main;
