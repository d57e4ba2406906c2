// REQUIRES: p4include, pna-backend
// Action arguments that P4Runtime has no bytes for, case by case:
//   STRING      a default action's argument of a type translated to a string:
//               left out of P4Info's initial default action, as a const
//               entry's value is left out of the entries; P4Info is written
//               and the run succeeds, also with the entries files asked
//   ENUM        a default action's argument naming a member of a plain enum:
//               refused at the argument, once, as a key of that type is
//   ENUM_ENTRY  the same in a const entry
// Without P4Runtime files every case compiles.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -DSTRING -o %t/s.json --p4runtime-files %t/s.txtpb %s 2>&1 \
// RUN:   | FileCheck --allow-empty --check-prefix=QUIET %s
// RUN: %qzm-pna -DSTRING --p4runtime-files %t/s2.txtpb --p4runtime-entries-files %t/s2e.txtpb %s 2>&1 \
// RUN:   | FileCheck --allow-empty --check-prefix=QUIET %s
// QUIET-NOT: {{warning|error}}
// RUN: FileCheck --check-prefix=STRING %s < %t/s.txtpb
// RUN: cmp %t/s.txtpb %t/s2.txtpb
// STRING:      initial_default_action {
// STRING-NEXT:   action_id: {{[0-9]+}}
// STRING-NEXT: }
// RUN: %not %qzm-pna -DENUM --p4runtime-files %t/e.txtpb %s 2>&1 \
// RUN:   | FileCheck --check-prefix=ENUM --implicit-check-not=error: %s
// ENUM: default-action-arguments.p4([[# @LINE+26]]): [--Werror=unsupported] error: Pl.Y: an action argument of enumeration type Pl has no width for the control plane; use a serializable enum (enum bit<W>) instead
// RUN: %not %qzm-pna -DENUM_ENTRY --p4runtime-files %t/n.txtpb %s 2>&1 \
// RUN:   | FileCheck --check-prefix=ENTRY --implicit-check-not=error: %s
// ENTRY: default-action-arguments.p4([[# @LINE+25]]): [--Werror=unsupported] error: Pl.X: an action argument of enumeration type Pl has no width for the control plane; use a serializable enum (enum bit<W>) instead
// RUN: %qzm-pna -DSTRING -o %t/plain-s.json %s
// RUN: %qzm-pna -DENUM -o %t/plain-e.json %s
// RUN: %qzm-pna -DENUM_ENTRY -o %t/plain-n.json %s
#include <core.p4>
#include <pna.p4>
@p4runtime_translation("my.org/S", string) type bit<8> S_t;
enum Pl { X, Y }
struct H { }
struct M { bit<8> m; Pl p; }
parser P(packet_in pkt, out H hdr, inout M meta, in pna_main_parser_input_metadata_t istd) {
    state start { transition accept; }
}
control C(inout H hdr, inout M meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    action s(S_t v) { meta.m = (bit<8>)v; }
    action e(Pl v) { meta.p = v; }
    table t {
        key = { meta.m : exact; }
        actions = { s; e; NoAction; }
#if defined(STRING)
        default_action = s((S_t)7);
#elif defined(ENUM)
        default_action = e(Pl.Y);
#else
        const entries = { 1 : e(Pl.X); }
#endif
    }
    apply { t.apply(); }
}
control D(packet_out pkt, inout H hdr, in M meta, in pna_main_output_metadata_t ostd) {
    apply { }
}
PNA_NIC(P(), C(), D()) main;
