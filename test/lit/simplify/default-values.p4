// REQUIRES: p4-parser
// The dots of an initializer stand for the default values of what they
// leave out, in field and element order, also in a list compared with a
// struct or a header (an internal error).
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-toy --excludeFrontendPasses RemoveAllUnusedDeclarations,WarnAboutUnusedDeclarations --top4 DefaultValues --dump %t %s
// RUN: cat %t/default-values-*FrontEnd_*_DefaultValues.p4 | FileCheck %s
// A varbit field has none: that is said once, at the initializer.
// RUN: %not %qzm-pna %S/Inputs/default-values-varbit.p4 2>&1 | FileCheck --check-prefix=ERR --implicit-check-not=error: %s
// ERR: default-values-varbit.p4(3): [--Werror=unsupported] error: {{ *}}default values for varbit types
#include <core.p4>

header H { bit<8> f; }
enum E { A, B }
struct S { bit<8> a; bit<8> b; bool c; E e; error err; }

control C(inout H h) {
    apply {
        // CHECK:      S s = (S){a = 8w1,b = 8w0,c = false,e = E.A,err = error.NoError};
        S s = { a = 1, ... };
        // CHECK-NEXT: tuple<bit<8>, bool, H> t = { 8w1, false, (H){#} };
        tuple<bit<8>, bool, H> t = { 1, ... };
        // CHECK-NEXT: S all = (S){a = 8w0,b = 8w0,c = false,e = E.A,err = error.NoError};
        S all = ...;
        // CHECK-NEXT: H[4] stack = (H[4]){h,(H){#},(H){#},(H){#}};
        H[4] stack = { h, ... };
        // CHECK-NEXT: bit<8> v = 8w0;
        bit<8> v = ...;
        // A list compared with a struct or a header takes its fields.
        // CHECK-NEXT: if (all == { 8w0, 8w0, false, E.A, error.NoError }) {
        if (all == {...}) { v = 1; }
        // CHECK:      if ({ 8w7, 8w0, false, E.A, error.NoError } != all) {
        if ({7, ...} != all) { v = 2; }
        // CHECK:      bool same = h == { 8w0 };
        bool same = h == {...};
    }
}

package Main();
Main() main;
