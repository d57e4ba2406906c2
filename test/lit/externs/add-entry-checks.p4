// REQUIRES: p4include, pna-backend
// add_entry adds an entry on a miss of the table whose default action calls
// it: the call runs only as the default action of tables (none of which sets
// add_on_miss = false, and directly or through an action that the default
// action calls), it names one of each such table's actions (as the program
// writes it or as the control plane names it), and its data fits that
// action's parameters, field by field or as a single value. Anything else is
// refused at the call, or at the argument at fault, and nothing is written.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/ok.json %s 2>&1 | FileCheck --allow-empty --check-prefix=OK %s
// RUN: %qzm-pna -DCONTROL_PLANE_NAME -DNESTED -o %t/named.json %s 2>&1 | FileCheck --allow-empty --check-prefix=OK %s
// RUN: FileCheck --check-prefix=NAMED-JSON %s < %t/named.json
// RUN: %not %qzm-pna -DUNKNOWN -o %t/unknown.json %s 2>&1 | FileCheck --check-prefix=UNKNOWN %s
// RUN: test ! -e %t/unknown.json
// RUN: %not %qzm-pna -DWIDTH -o %t/err.json %s 2>&1 | FileCheck --check-prefix=WIDTH %s
// RUN: %not %qzm-pna -DFIELDS -o %t/err.json %s 2>&1 | FileCheck --check-prefix=FIELDS %s
// RUN: %not %qzm-pna -DSCALAR -o %t/err.json %s 2>&1 | FileCheck --check-prefix=SCALAR %s
// RUN: %not %qzm-pna -DTABLEONLY -o %t/err.json %s 2>&1 | FileCheck --check-prefix=TABLEONLY %s
// RUN: %not %qzm-pna -DFROM_APPLY -o %t/err.json %s 2>&1 | FileCheck --check-prefix=FROM-APPLY %s
// RUN: %not %qzm-pna -DNO_ADD_ON_MISS -o %t/err.json %s 2>&1 | FileCheck --check-prefix=NO-ADD-ON-MISS %s
// RUN: %not %qzm-pna -DOUTSIDE -o %t/err.json %s 2>&1 | FileCheck --check-prefix=OUTSIDE %s
// RUN: test ! -e %t/err.json
#include <core.p4>
#include <pna.p4>

header h_t { bit<16> k; }
struct H { h_t h; }
struct M { bit<8> x; }
struct E { bit<16> v; }
struct N { bit<8> v; }
struct P { bit<16> v; bit<16> w; }

parser Pr(packet_in pkt, out H hdr, inout M m, in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}

control C(inout H hdr, inout M m, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    action hit(bit<16> v) { hdr.h.k = v; }
    action learn() {
#if defined(UNKNOWN)
// UNKNOWN: add-entry-checks.p4([[# @LINE+4]]): [--Werror=invalid] error: "nosuch": add_entry names no action of table t
// UNKNOWN-NEXT: add_entry("nosuch", (E){ v = hdr.h.k }, (ExpireTimeProfileId_t)1);
// UNKNOWN-NEXT: {{^ *}}^{{$}}
// UNKNOWN-NOT: error:
        add_entry("nosuch", (E){ v = hdr.h.k }, (ExpireTimeProfileId_t)1);
#elif defined(CONTROL_PLANE_NAME)
        add_entry("C.hit", (E){ v = hdr.h.k }, (ExpireTimeProfileId_t)1);
#elif defined(WIDTH)
// WIDTH: add-entry-checks.p4([[# @LINE+3]]): [--Werror=invalid] error: (N){ v = m.x }: field v of N is bit<8>, but parameter v of action hit is bit<16>
// WIDTH-NEXT: add_entry("hit", (N){ v = m.x }, (ExpireTimeProfileId_t)1);
// WIDTH-NOT: error:
        add_entry("hit", (N){ v = m.x }, (ExpireTimeProfileId_t)1);
#elif defined(FIELDS)
// FIELDS: add-entry-checks.p4([[# @LINE+4]]): [--Werror=invalid] error: p: P has 2 fields, but action hit takes 1 parameter
// FIELDS-NEXT: add_entry("hit", p, (ExpireTimeProfileId_t)1);
// FIELDS-NOT: error:
        P p = { v = hdr.h.k, w = 0 };
        add_entry("hit", p, (ExpireTimeProfileId_t)1);
#elif defined(SCALAR)
// SCALAR: add-entry-checks.p4([[# @LINE+2]]): [--Werror=invalid] error: m.x: the data is of type bit<8>, but parameter v of action hit is bit<16>
// SCALAR-NOT: error:
        add_entry("hit", m.x, (ExpireTimeProfileId_t)1);
#elif !defined(OUTSIDE)
        add_entry("hit", hdr.h.k, (ExpireTimeProfileId_t)1);
#endif
    }
#if defined(TABLEONLY)
// TABLEONLY: add-entry-checks.p4([[# @LINE+2]]): [--Werror=invalid] error: add_entry("hit", hdr.h.k, (ExpireTimeProfileId_t)2): add_entry is only defined in a table's default action; action seen is the default action of no table
// TABLEONLY-NOT: error:
    action seen() { add_entry("hit", hdr.h.k, (ExpireTimeProfileId_t)2); }
#elif defined(NESTED)
    action seen() { learn(); }
#endif
    @noWarn("ignore-prop")
    table t {
        key = { hdr.h.k : exact; }
#if defined(TABLEONLY)
        actions = { hit; @tableonly seen; @defaultonly learn; }
#elif defined(NESTED)
        actions = { hit; @defaultonly seen; }
        default_action = seen();
#else
        actions = { hit; @defaultonly learn; }
#endif
#if !defined(NESTED)
        default_action = learn();
#endif
#if defined(NO_ADD_ON_MISS)
// NO-ADD-ON-MISS: add-entry-checks.p4([[# @LINE-25]]): [--Werror=invalid] error: add_entry("hit", hdr.h.k, (ExpireTimeProfileId_t)1): add_entry adds an entry on a miss, but action learn is the default action of table t, which sets add_on_miss = false
// NO-ADD-ON-MISS-NOT: error:
        add_on_miss = false;
#else
        add_on_miss = true;
#endif
    }
    apply {
        t.apply();
#if defined(FROM_APPLY)
// FROM-APPLY: add-entry-checks.p4([[# @LINE-35]]): [--Werror=invalid] error: add_entry("hit", hdr.h.k, (ExpireTimeProfileId_t)1): add_entry is only defined in a table's default action; action learn is also called directly
// FROM-APPLY: add-entry-checks.p4([[# @LINE+2]])
// FROM-APPLY-NOT: error:
        if (hdr.h.k == 0) { learn(); }
#elif defined(OUTSIDE)
// OUTSIDE: add-entry-checks.p4([[# @LINE+2]]): [--Werror=invalid] error: add_entry("hit", hdr.h.k, (ExpireTimeProfileId_t)3): add_entry is only defined in a table's default action, not outside an action
// OUTSIDE-NOT: error:
        add_entry("hit", hdr.h.k, (ExpireTimeProfileId_t)3);
#endif
    }
}

control D(packet_out pkt, inout H hdr, in M m, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}

PNA_NIC(Pr(), C(), D()) main;

// OK-NOT: {{.}}
// The name is written as the program gives it.
// NAMED-JSON: "op" : "add_entry"
// NAMED-JSON-NEXT: "parameters" : [
// NAMED-JSON-NEXT: {
// NAMED-JSON-NEXT: "type" : "string",
// NAMED-JSON-NEXT: "value" : "C.hit"
