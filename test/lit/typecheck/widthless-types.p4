// REQUIRES: p4-parser, p4include
// An error, a match kind or a list has no width in bits. The control plane
// writes a table action's own parameters as bits, and lookahead reads bits:
// either with such a type is a type error at the parameter or at the type
// argument, not a width asked of the type later. An enum keeps the width the
// target gives it, and an action called with an error is fine.
// RUN: %not %qzm-pna -DPARAM_ERROR %s 2>&1 | FileCheck --check-prefix=PARAM -DTYPE=error %s
// RUN: %not %qzm-pna -DPARAM_KIND %s 2>&1 | FileCheck --check-prefix=PARAM -DTYPE=match_kind %s
// RUN: %not %qzm-pna -DPARAM_LIST %s 2>&1 | FileCheck --check-prefix=PARAM "-DTYPE=list<bit<8>>" %s
// RUN: %not %qzm-pna -DPARAM_ERROR -DDEFAULT %s 2>&1 | FileCheck --check-prefix=PARAM -DTYPE=error %s
// RUN: %not %qzm-pna -DLOOK_ERROR %s 2>&1 | FileCheck --check-prefix=LOOK -DTYPE=error %s
// RUN: %not %qzm-pna -DLOOK_KIND %s 2>&1 | FileCheck --check-prefix=LOOK -DTYPE=match_kind %s
// RUN: %qzm-pna -o %t.json %s 2>&1 | FileCheck --check-prefix=OK --allow-empty %s
// Without inlining the action called directly keeps its error parameter,
// which the target refuses; the compilation ends there, with no width asked.
// RUN: %not %qzm-pna -O0 %s 2>&1 | FileCheck --check-prefix=O0 %s
// O0: error: p: action parameters must be bit<> or int<> on this target
// O0-NOT: Compiler Bug
#include <core.p4>
#include <pna.p4>
enum E { A, B }
header h_t { bit<8> a; }
struct H { h_t h; }
struct M { bit<8> m; E e; error err; }
parser P(packet_in pkt, out H hdr, inout M meta, in pna_main_parser_input_metadata_t istd) {
    state start {
#if defined(LOOK_ERROR)
        meta.err = pkt.lookahead<error>();
#elif defined(LOOK_KIND)
        pkt.lookahead<match_kind>();
#else
        meta.e = pkt.lookahead<E>();
#endif
        hdr.h = pkt.lookahead<h_t>();
        transition accept;
    }
}
control C(inout H hdr, inout M meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
#if defined(PARAM_ERROR)
    action a(error p) { }
#elif defined(PARAM_KIND)
    action a(match_kind p) { }
#elif defined(PARAM_LIST)
    action a(list<bit<8>> p) { }
#else
    action a(bit<8> p, E q) { meta.m = p; meta.e = q; }
#endif
    action called(error p) { meta.err = p; }
    table t {
        key = { meta.m : exact; }
        actions = { a; NoAction; }
#if defined(DEFAULT)
        default_action = a(error.NoError);
#endif
    }
    apply { t.apply(); called(error.NoError); }
}
control D(packet_out pkt, inout H hdr, in M meta, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}
PNA_NIC(P(), C(), D()) main;
// PARAM-NOT: Compiler Bug
// PARAM: widthless-types.p4({{[0-9]+}}): [--Werror=type-error] error: p: parameter set by the control plane cannot have type [[TYPE]]
// PARAM-NOT: Compiler Bug
// LOOK-NOT: Compiler Bug
// LOOK: widthless-types.p4({{[0-9]+}}): [--Werror=type-error] error: [[TYPE]]: type argument must be a fixed-width type
// LOOK-NOT: Compiler Bug
// OK-NOT: {{.}}
