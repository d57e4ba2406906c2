// REQUIRES: p4include, pna-backend
// A header constructor parameter given a header literal is valid in the
// instance: isValid() on it folds when the instance is inlined. It was left
// to a later read-only type check, which stopped the compiler when it
// folded it. The same holds for a generic header at its type arguments, and
// for the negation, which leaves nothing to do.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s 2>&1 | FileCheck --allow-empty --check-prefix=QUIET %s
// RUN: %qzm-pna -DGENERIC -o %t/generic.json %s 2>&1 | FileCheck --allow-empty --check-prefix=QUIET %s
// RUN: %qzm-pna -DNEGATED -o %t/negated.json %s 2>&1 | FileCheck --allow-empty --check-prefix=QUIET %s
// QUIET-NOT: {{error|warning|Bug}}
// RUN: %veska-json-check %t/out.json
// RUN: FileCheck --check-prefix=SET %s < %t/out.json
// RUN: FileCheck --check-prefix=SET %s < %t/generic.json
// RUN: FileCheck --check-prefix=UNSET %s < %t/negated.json
// SET: "value" : "0x07"
// UNSET-NOT: "0x07"
// An invalid header literal is no value an instance can hold: its refusal
// quotes it as written (it quoted the compiler's node name, "Invalid").
// RUN: %not %qzm-pna -DINVALID -o %t/invalid.json %s 2>&1 \
// RUN:   | FileCheck --check-prefix=INVALID --implicit-check-not=error: %s
// INVALID: constructor-header-literal-isvalid.p4([[# @LINE+25]]): [--Werror=invalid] error: {#}: Cannot evaluate to a compile-time constant
#include <core.p4>
#include <pna.p4>
header h_t { bit<8> a; }
struct H { h_t h; }
struct M { }
#if defined(GENERIC)
header p_g<T> { T f; }
typedef p_g<bit<8>> p_t;
#else
header p_t { bit<8> f; }
#endif
parser P(packet_in pkt, out H hdr, inout M m, in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}
control Sub(inout bit<8> x)(p_t p) {
#if defined(NEGATED)
    apply { if (!p.isValid()) { x = p.f; } }
#else
    apply { if (p.isValid()) { x = p.f; } }
#endif
}
control C(inout H hdr, inout M m, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
#if defined(INVALID)
    Sub({#}) s;
#else
    Sub({ f = 7 }) s;
#endif
    apply { s.apply(hdr.h.a); }
}
control D(packet_out pkt, inout H hdr, in M m, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}
PNA_NIC(P(), C(), D()) main;
