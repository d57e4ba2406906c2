// REQUIRES: p4include, pna-backend
// With StaticAssert excluded, a constant set by a static_assert has no
// value: it is refused naming the pass (it was "Cannot evaluate initializer
// for constant", about a program whose constant is a plain one). An
// assertion written as a statement in a control is refused too: it was
// written into the pipeline as a primitive "static_assert", which the NIC
// does not know, and the compilation reported success. In full, the
// program compiles.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %not %qzm-pna --excludeFrontendPasses StaticAssert -o %t/out.json %s 2>&1 \
// RUN:   | FileCheck --implicit-check-not=error: %s
// RUN: %qzm-pna -o %t/full.json %s 2>&1 | FileCheck --allow-empty --check-prefix=FULL %s
// RUN: %veska-json-check %t/full.json
// RUN: %not %qzm-pna -DSTATEMENT --excludeFrontendPasses StaticAssert -o %t/statement.json %s 2>&1 \
// RUN:   | FileCheck --check-prefix=STATEMENT --implicit-check-not=error: %s
// RUN: test ! -e %t/statement.json
// RUN: %qzm-pna -DSTATEMENT -o %t/full-statement.json %s 2>&1 | FileCheck --allow-empty --check-prefix=FULL %s
// RUN: %veska-json-check %t/full-statement.json
// FULL-NOT: {{.}}
#include <core.p4>
#include <pna.p4>

header h_t { bit<8> a; }
struct headers_t { h_t h; }
struct meta_t { }

#ifndef STATEMENT
// CHECK: static-assert-excluded.p4([[# @LINE+1]]): [--Werror=unsupported] error: static_assert(true, "one byte"): a constant set by a static_assert has its value only once StaticAssert has decided it, which cannot be excluded here
const bool ONE_BYTE = static_assert(8 == 8, "one byte");
#endif

parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}

control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    apply {
#ifdef STATEMENT
        // STATEMENT: static-assert-excluded.p4([[# @LINE+1]]): [--Werror=unsupported] error: static_assert(8 == 8, "one byte"): a static_assert is decided only by StaticAssert, which cannot be excluded here
        static_assert(8 == 8, "one byte");
#endif
        hdr.h.a = hdr.h.a + 1;
    }
}

control D(packet_out pkt, inout headers_t hdr, in meta_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}

PNA_NIC(P(), C(), D()) main;
