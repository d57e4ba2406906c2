// REQUIRES: p4include, pna-backend
// A table action's parameter of a struct type, nested or the package's
// metadata struct, is refused with the target's error alone, and no file is
// written. (The nested struct once led on to an internal error while the
// body was converted; the metadata struct, flattened for the interface but
// not for the parameter, to a type error about the field it had lost.)
// RUN: rm -rf %t && mkdir -p %t
// RUN: %not %qzm-pna -o %t/nested.json -DPARAM=g_t %s 2>&1 \
// RUN:   | FileCheck --implicit-check-not=error: --implicit-check-not=Bug %s
// RUN: %not %qzm-pna -o %t/meta.json -DPARAM=meta_t %s 2>&1 \
// RUN:   | FileCheck --implicit-check-not=error: --implicit-check-not=Bug %s
// RUN: test ! -e %t/nested.json && test ! -e %t/meta.json
// The same when the table gives the action a struct or header literal, in a
// const entry or the default action, or a constant of the struct: the
// literal's fields were moved into temporaries, and the entry was refused
// as no compile-time constant, naming them.
//   ENTRIES   a struct literal in a const entry
//   DEFAULT   a struct literal as the default action's argument
//   HEADER    a header literal, a header-typed parameter
//   CONSTANT  a named constant of the struct
// RUN: %not %qzm-pna -o %t/entries.json -DENTRIES %s 2>&1 \
// RUN:   | FileCheck --implicit-check-not=error: --implicit-check-not='= tmp' %s
// RUN: %not %qzm-pna -o %t/default.json -DDEFAULT %s 2>&1 \
// RUN:   | FileCheck --implicit-check-not=error: --implicit-check-not='= tmp' %s
// RUN: %not %qzm-pna -o %t/header.json -DHEADER %s 2>&1 \
// RUN:   | FileCheck --implicit-check-not=error: --implicit-check-not='= tmp' %s
// RUN: %not %qzm-pna -o %t/constant.json -DCONSTANT %s 2>&1 \
// RUN:   | FileCheck --implicit-check-not=error: --implicit-check-not='= tmp' %s
// RUN: test ! -e %t/entries.json && test ! -e %t/default.json
// RUN: test ! -e %t/header.json && test ! -e %t/constant.json
// An invalid header literal there cannot be made a variable, and is
// quoted as written (the compiler's node name was quoted).
// RUN: %not %qzm-pna -o %t/invalid.json -DINVALID %s 2>&1 \
// RUN:   | FileCheck --check-prefix=INVALID --implicit-check-not=error: %s
// INVALID: action-parameter-structs.p4([[# @LINE+48]]): [--Werror=legacy] error: {#}: Cannot eliminate invalid header
// The P4Runtime files cannot give such arguments either; they are quoted as
// written too (the compiler's node name or the rewritten list were quoted).
// RUN: %not %qzm-pna -o %t/p4rt.json --p4runtime-files %t/p4rt.txtpb -DINVALID %s 2>&1 \
// RUN:   | FileCheck --check-prefix=P4RT-INVALID %s
// RUN: %not %qzm-pna -o %t/p4rt.json --p4runtime-files %t/p4rt.txtpb -DHEADER %s 2>&1 \
// RUN:   | FileCheck --check-prefix=P4RT-HEADER %s
// P4RT-INVALID: action-parameter-structs.p4([[# @LINE+41]]): [--Werror=unsupported] error: {#} unsupported argument expression of type Type_Header
// P4RT-HEADER: action-parameter-structs.p4([[# @LINE+36]]): [--Werror=unsupported] error: { x = 3, y = 4 } unsupported argument expression of type Type_Header
// CHECK: action-parameter-structs.p4([[# @LINE+28]]): [--Werror=invalid] error: p: action parameters must be bit<> or int<> on this target
#include <core.p4>
#include <pna.p4>
header H { bit<8> a; }
struct hdr_t { H h; }
struct f_t { bit<8> x; bit<8> y; }
struct g_t { f_t m; }
struct meta_t { f_t m; }
header k_t { bit<8> x; bit<8> y; }
#if defined(HEADER) || defined(INVALID)
#define PARAM k_t
#define FIELD x
#elif defined(CONSTANT)
const f_t K = { x = 3, y = 4 };
#define PARAM f_t
#define FIELD x
#elif defined(ENTRIES) || defined(DEFAULT)
#define PARAM f_t
#define FIELD x
#else
#define FIELD m.x
#endif
parser P(packet_in pkt, out hdr_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}
control C(inout hdr_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    action a(PARAM p) { hdr.h.a = p.FIELD; }
    table t {
        key = { hdr.h.a : exact; }
        actions = { a; }
#if defined(ENTRIES)
        const entries = { 1 : a({ x = 3, y = 4 }); 2 : a({ x = 5, y = 6 }); }
#elif defined(DEFAULT) || defined(HEADER)
        default_action = a({ x = 3, y = 4 });
#elif defined(CONSTANT)
        default_action = a(K);
#elif defined(INVALID)
        default_action = a({#});
#endif
    }
    apply { t.apply(); }
}
control D(packet_out pkt, inout hdr_t hdr, in meta_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}
PNA_NIC(P(), C(), D()) main;
