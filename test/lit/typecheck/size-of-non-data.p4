// REQUIRES: p4-parser, p4include
// minSizeInBits and its kin are asked of data and of types; a table, an
// action, a value set or a function has no size, so the call is a type
// error at the call, not a type the compiler goes looking for.
// RUN: %not %qzm-pna -DTABLE %s 2>&1 | FileCheck -DWHAT=minSizeInBits -DKIND="a table" %s
// RUN: %not %qzm-pna -DTABLE_BYTES %s 2>&1 | FileCheck -DWHAT=maxSizeInBytes -DKIND="a table" %s
// RUN: %not %qzm-pna -DACTION %s 2>&1 | FileCheck -DWHAT=minSizeInBits -DKIND="an action" %s
// RUN: %not %qzm-pna -DNOACTION %s 2>&1 | FileCheck -DWHAT=minSizeInBytes -DKIND="an action" %s
// RUN: %not %qzm-pna -DVALUE_SET %s 2>&1 | FileCheck -DWHAT=minSizeInBits -DKIND="a value set" %s
// RUN: %not %qzm-pna -DFUNCTION %s 2>&1 | FileCheck -DWHAT=maxSizeInBits -DKIND="a method or function" %s
// Data and types keep their sizes.
// RUN: %qzm-pna -o %t.json %s 2>&1 | FileCheck --check-prefix=OK --allow-empty %s
#include <core.p4>
#include <pna.p4>
struct H { }
struct M { bit<8> m; bit<16> n; }
#if defined(FUNCTION)
bit<8> f() { return 1; }
#endif
parser P(packet_in pkt, out H hdr, inout M meta, in pna_main_parser_input_metadata_t istd) {
#if defined(VALUE_SET)
    value_set<bit<8>>(4) vs;
    state start {
        meta.m = (bit<8>)vs.minSizeInBits();
        transition accept;
    }
#else
    state start { transition accept; }
#endif
}
control C(inout H hdr, inout M meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    action a() { }
    table t { key = { meta.m : exact; } actions = { a; NoAction; } }
    apply {
#if defined(TABLE)
        if (t.minSizeInBits().hit) { meta.m = 1; }
#elif defined(TABLE_BYTES)
        meta.m = (bit<8>)t.maxSizeInBytes();
#elif defined(ACTION)
        meta.m = (bit<8>)a.minSizeInBits();
#elif defined(NOACTION)
        meta.m = (bit<8>)NoAction.minSizeInBytes();
#elif defined(FUNCTION)
        meta.m = (bit<8>)f.maxSizeInBits();
#else
        meta.m = (bit<8>)meta.minSizeInBits() + (bit<8>)M.maxSizeInBytes();
        t.apply();
#endif
    }
}
control D(packet_out pkt, inout H hdr, in M meta, in pna_main_output_metadata_t ostd) {
    apply { }
}
PNA_NIC(P(), C(), D()) main;
// CHECK-NOT: Compiler Bug
// CHECK: size-of-non-data.p4({{[0-9]+}}): [--Werror=type-error] error: {{.*}}: [[WHAT]] is not defined for [[KIND]]
// CHECK-NOT: Compiler Bug
// OK-NOT: {{.}}
