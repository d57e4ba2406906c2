// REQUIRES: p4include, pna-backend
// An action profile or direct counter that a table property makes in place
// takes the name the property's @name gives, in every instance of the
// table's control: two instances, or two tables, under one such name would
// be two objects of one name, which the NIC refuses. They are refused at
// the property, as in the P4Info, where a file the NIC refuses was
// written.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %not %qzm-pna -DPROF -o %t/out.json %s 2>&1 | FileCheck --check-prefix=PROF --implicit-check-not=error: %s
// RUN: %not %qzm-pna -DPROF -o %t/out.json --p4runtime-files %t/p4info.txtpb %s 2>&1 | FileCheck --check-prefix=INFO %s
// RUN: %not %qzm-pna -DDC -o %t/out.json %s 2>&1 | FileCheck --check-prefix=DC --implicit-check-not=error: %s
// RUN: %not %qzm-pna -DTWO -o %t/out.json %s 2>&1 | FileCheck --check-prefix=TWO --implicit-check-not=error: %s
// RUN: test ! -e %t/out.json
// One instance keeps its names.
// RUN: %qzm-pna -o %t/one.json %s 2>&1 | FileCheck --allow-empty --check-prefix=QUIET %s
// RUN: %veska-json-check %t/one.json
// QUIET-NOT: {{error|warning}}
// INFO: error: Name 'prof' is used for multiple action profile objects in the P4Info message
#include <core.p4>
#include <pna.p4>
header eth_t { bit<48> d; bit<48> s; bit<16> t; }
struct H { eth_t e; }
struct M { bit<16> x; }
parser P(packet_in p, out H h, inout M m, in pna_main_parser_input_metadata_t i) {
    state start { p.extract(h.e); transition accept; }
}
control Sub(inout H h, inout M m) {
    action a(bit<16> v) { m.x = v; }
    table t {
        key = { h.e.t : exact; }
        actions = { a; }
#ifndef DC
// PROF: table-property-names.p4([[#@LINE+2]]): [--Werror=duplicate] error: prof: conflicting control plane name: tables C.s1.t and C.s2.t each make an object named prof here; the name of a table property is the same in every instance of its control
// PROF-NEXT: @name("prof") pna_implementation = ActionProfile(64);
        @name("prof") pna_implementation = ActionProfile(64);
#else
// DC: table-property-names.p4([[#@LINE+1]]): [--Werror=duplicate] error: dc: conflicting control plane name: tables C.s1.t and C.s2.t each make an object named dc here; the name of a table property is the same in every instance of its control
        @name("dc") pna_direct_counter = DirectCounter<bit<32>>(PNA_CounterType_t.PACKETS);
#endif
    }
    apply { t.apply(); }
}
control C(inout H h, inout M m, in pna_main_input_metadata_t i, inout pna_main_output_metadata_t o) {
#ifdef TWO
    action b() { m.x = 1; }
    table u {
        key = { h.e.t : exact; }
        actions = { b; }
        @name("dc") pna_direct_counter = DirectCounter<bit<32>>(PNA_CounterType_t.PACKETS);
    }
    table w {
        key = { h.e.s : exact; }
        actions = { b; }
// TWO: table-property-names.p4([[#@LINE+2]]): [--Werror=duplicate] error: dc: conflicting control plane name: dc
// TWO: table-property-names.p4([[#@LINE-6]])
        @name("dc") pna_direct_counter = DirectCounter<bit<32>>(PNA_CounterType_t.PACKETS);
    }
    apply { u.apply(); w.apply(); }
#elif defined(PROF) || defined(DC)
    Sub() s1;
    Sub() s2;
    apply { s1.apply(h, m); s2.apply(h, m); }
#else
    Sub() s1;
    apply { s1.apply(h, m); }
#endif
}
control D(packet_out p, inout H h, in M m, in pna_main_output_metadata_t o) { apply { p.emit(h.e); } }
PNA_NIC(P(), C(), D()) main;
