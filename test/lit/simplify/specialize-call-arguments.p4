// REQUIRES: p4-parser
// A generic call is specialized wherever it stands: as an argument of an
// ordinary call, of an extern, or of another generic call.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-toy --excludeFrontendPasses RemoveAllUnusedDeclarations,WarnAboutUnusedDeclarations --top4 CheckCoreMethods --dump %t %s 2>&1 | FileCheck %s --allow-empty --check-prefix=DIAG
// RUN: cat %t/specialize-call-arguments-*FrontEnd_*_CheckCoreMethods.p4 | FileCheck %s
// DIAG-NOT: error:
#include <core.p4>

header H { bit<8> f; bit<8> g; bit<16> w; }
extern void sink(in bit<16> v);
T id<T>(in T v) { return v; }
bit<8> plain(in bit<8> q) { return q; }

// CHECK:      control C(
// CHECK:        h.f = plain(id_{{[0-9]+}}(h.g));
// CHECK-NEXT:   sink(id_{{[0-9]+}}(h.w));
// CHECK-NEXT:   h.g = id_{{[0-9]+}}(id_{{[0-9]+}}(h.f));
control C(inout H h) {
    apply {
        h.f = plain(id(h.g));
        sink(id(h.w));
        h.g = id(id(h.f));
    }
}

package Main();
Main() main;
