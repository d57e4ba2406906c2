// REQUIRES: p4include, pna-backend
// A conditional, `&&` or `||` whose condition is a literal still has the
// operand it never evaluates typed: that operand must be one the operator
// accepts, as with a condition known only at run time. A program whose
// operands agree compiles as before, to the operand taken.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna --top4 FrontEnd_.*_TypeInference --dump %t -o %t/out.json %s 2> %t/err.txt
// RUN: test ! -s %t/err.txt
// RUN: FileCheck %s --input-file %t/constant-condition-operands-0001-FrontEnd_*_TypeInference.p4
// RUN: %veska-json-check %t/out.json
// RUN: %not %qzm-pna -DBAD -o %t/bad.json %s 2>&1 | FileCheck --check-prefix=BAD "--implicit-check-not=] error:" %s
// RUN: test ! -e %t/bad.json
#include <core.p4>
#include <pna.p4>

header h_t { bit<8> a; bit<16> c; }
struct H { h_t h; }
struct M { bool b; }
parser P(packet_in pkt, out H hdr, inout M meta, in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}
control C(inout H hdr, inout M meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
#ifdef BAD
    const bit<8> K = true ? 8w1 : 16w1;
// BAD: constant-condition-operands.p4([[# @LINE-1]]): [--Werror=type-error] error: '?:'
// BAD: The expressions in a ?: conditional have different types 'bit<8>' and 'bit<16>'
#endif
    apply {
#ifdef BAD
        hdr.h.a = true ? hdr.h.a : true;
// BAD: constant-condition-operands.p4([[# @LINE-1]]): [--Werror=type-error] error: '?:'
// BAD: The expressions in a ?: conditional have different types 'bit<8>' and 'bool'
        hdr.h.a = false ? hdr.h.c : hdr.h.a;
// BAD: constant-condition-operands.p4([[# @LINE-1]]): [--Werror=type-error] error: '?:'
// BAD: The expressions in a ?: conditional have different types 'bit<16>' and 'bit<8>'
        meta.b = true || hdr.h.a;
// BAD: constant-condition-operands.p4([[# @LINE-1]]): [--Werror=type-error] error: true || hdr.h.a: not defined on bool and bit<8>
        meta.b = false && meta;
// BAD: constant-condition-operands.p4([[# @LINE-1]]): [--Werror=type-error] error: false && meta: not defined on bool and struct M
#else
        hdr.h.a = true ? hdr.h.a : 8w3;
        hdr.h.c = false ? 1 : hdr.h.c;
        meta.b = true || meta.b;
        meta.b = false && hdr.h.isValid();
        hdr.h = true ? {#} : hdr.h;
// CHECK:      hdr.h.a = hdr.h.a;
// CHECK-NEXT: hdr.h.c = hdr.h.c;
// CHECK-NEXT: meta.b = true;
// CHECK-NEXT: meta.b = false;
// CHECK-NEXT: hdr.h = (h_t){#};
#endif
    }
}
control D(packet_out pkt, inout H hdr, in M meta, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}
PNA_NIC(P(), C(), D()) main;
