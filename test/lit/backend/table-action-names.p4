// REQUIRES: p4include, pna-backend
// The NIC tells a table's actions apart by name: two actions of one table
// under one control-plane name are refused, with or without the P4Runtime
// files, and no pipeline is written. One action in two tables is fine.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %not %qzm-pna -o %t/out.json %s 2>&1 | FileCheck --implicit-check-not=error: %s
// RUN: test ! -e %t/out.json
// RUN: %qzm-pna -DSHARED -o %t/shared.json %s
// RUN: %veska-json-check %t/shared.json
// Neither may an action of a table take a name the NIC reserves there, where
// its successors are keyed by action names; keyed by hit and miss, they may.
// RUN: %not %qzm-pna -DRESERVED -o %t/reserved.json %s 2>&1 | FileCheck --check-prefix=RESERVED --implicit-check-not=error: %s
// RUN: %qzm-pna -DRESERVED -DHIT -o %t/hit.json %s
// RUN: %veska-json-check %t/hit.json
// In a control applied from another, the inlined copy is reported at the
// action as written.
// RUN: %not %qzm-pna -DSUB -o %t/sub.json %s 2>&1 | FileCheck --check-prefix=SUB --implicit-check-not=error: %s
// CHECK: table-action-names.p4([[# @LINE+27]]): [--Werror=duplicate] error: C.a: conflicting control plane name: C.a
// An action named like the library's NoAction, which the table gets as its
// default, is refused at the program's action, not in core.p4.
// RUN: %not %qzm-pna -DNOACTION -o %t/no.json %s 2>&1 | FileCheck --check-prefix=NOACTION --implicit-check-not=error: %s
// NOACTION: table-action-names.p4([[# @LINE+24]]): [--Werror=duplicate] error: .NoAction: conflicting control plane name: .NoAction
// NOACTION-NEXT: {{.*}}@name(".NoAction") action my()
#include <core.p4>
#include <pna.p4>
struct H { }
struct M { bit<8> a; }
#ifdef RESERVED
// RESERVED: table-action-names.p4([[#@LINE+2]]): [--Werror=invalid] error: __HIT__: an action of a table cannot be named __HIT__ on this target, which reserves that name for a table's successor on a hit
// RESERVED-NEXT: {{^}}action __HIT__() { }
action __HIT__() { }
#endif
parser P(packet_in pkt, out H hdr, inout M meta, in pna_main_parser_input_metadata_t istd) { state start { transition accept; } }
#ifdef SUB
control S(inout bit<8> x) {
// SUB: table-action-names.p4([[#@LINE+2]]): [--Werror=invalid] error: m: an action of a table cannot be named __MISS__ on this target, which reserves that name for a table's successor on a miss
// SUB-NEXT: {{^}}    @name(".__MISS__") action m() { x = 1; }
    @name(".__MISS__") action m() { x = 1; }
    table s { key = { x: exact; } actions = { m; } }
    apply { s.apply(); }
}
#endif
control C(inout H hdr, inout M meta, in pna_main_input_metadata_t istd, inout pna_main_output_metadata_t ostd) {
    action a() { meta.a = 1; }
    @name("a") action b() { meta.a = 2; }
    @name(".NoAction") action my() { meta.a = 3; }
#ifdef SHARED
    table t { key = { meta.a: exact; } actions = { a; } }
    table u { key = { meta.a: exact; } actions = { a; } }
    apply { t.apply(); u.apply(); }
#elif defined(SUB)
    S() sub;
    apply { sub.apply(meta.a); }
#elif defined(NOACTION)
    table t { key = { meta.a: exact; } actions = { my; } }
    apply { t.apply(); }
#elif defined(RESERVED)
// The NIC reads these two names in "next_tables" as a hit and a miss.
// RESERVED: table-action-names.p4([[#@LINE+2]]): [--Werror=invalid] error: ".__MISS__": an action of a table cannot be named __MISS__ on this target, which reserves that name for a table's successor on a miss
// RESERVED-NEXT: {{^}}    @name(".__MISS__") action miss() { meta.a = 4; }
    @name(".__MISS__") action miss() { meta.a = 4; }
    @name("__MISS__") action local() { meta.a = 6; }
    table t { key = { meta.a: exact; } actions = { __HIT__; miss; local; } }
#ifdef HIT
    apply { if (t.apply().hit) { meta.a = 7; } }
#else
    apply { t.apply(); }
#endif
#else
    table t { key = { meta.a: exact; } actions = { a; b; } }
    apply { t.apply(); }
#endif
}
control D(packet_out pkt, inout H hdr, in M meta, in pna_main_output_metadata_t ostd) { apply { } }
PNA_NIC(P(), C(), D()) main;
