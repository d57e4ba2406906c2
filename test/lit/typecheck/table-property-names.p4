// REQUIRES: p4include, pna-backend
// A property name that nothing outside the table has resolves to the
// property inside it, but a property has no value: an expression naming one
// is refused where it stands, also the default_action the front end adds.
// RUN: sh -c '%qzm-pna -o %t.json %s; echo "status $?"' > %t.txt 2>&1
// RUN: FileCheck %s < %t.txt
// RUN: test ! -e %t.json
// CHECK: table-property-names.p4(25): [--Werror=type-error] error: default_action: Table property cannot be used here, expecting an expression.
// CHECK: table-property-names.p4(30): [--Werror=type-error] error: key: Table property cannot be used here, expecting an expression.
// CHECK-NOT: Compiler Bug
// CHECK: status 1
#include <core.p4>
#include <pna.p4>
header h_t { bit<8> a; bit<8> b; }
struct hs_t { h_t h; }
struct m_t { }
parser P(packet_in pkt, out hs_t hdr, inout m_t m, in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}
control C(inout hs_t hdr, inout m_t m, in pna_main_input_metadata_t istd, inout pna_main_output_metadata_t ostd) {
    action a() { hdr.h.b = 1; }
    table t {
        key = { hdr.h.a : exact; }
        actions = { a; }
        const x = default_action();
    }
    table u {
        key = { hdr.h.b : exact; }
        actions = { a; }
        size = key;
    }
    apply { t.apply(); u.apply(); }
}
control D(packet_out pkt, inout hs_t hdr, in m_t m, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}
PNA_NIC(P(), C(), D()) main;
