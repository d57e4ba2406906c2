// REQUIRES: p4include
// Key elements the target cannot match on directly become temporaries,
// declared before their table in key order and assigned before every
// statement that applies it: a call, an if, a switch and an assignment.
// Names, field accesses, a header's validity and masks with a constant
// stay; a stack element at any index does not, since a key names one field
// of one header on the NIC.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-toy --excludeFrontendPasses SideEffectOrdering,P4::PassRepeated --top4 "MidEnd_.*_SimplifyKey" --dump %t %s
// RUN: FileCheck %s --input-file %t/simplify-key-0001-P4::VESKA::PnaNicMidEnd_*_SimplifyKey.p4
#include <core.p4>
header H { bit<8> f; bit<8> g; }
header_union U { H a; H b; }
struct Hdrs { H h; H[2] s; U u; }
control C(inout Hdrs hdr, inout bit<8> x, inout bool b) {
    action a() { x = hdr.h.f; }
    table simple {
        key = {
            hdr.h.f : exact;
            hdr.s[x].f : exact;
            hdr.h.isValid() : exact;
            hdr.h.f & 0x0F : ternary;
            0x0F & hdr.h.g : ternary;
        }
        actions = { a; }
    }
    table complex {
        key = {
            hdr.s[0].f : exact;
            hdr.h.f[3:0] : exact @name("low");
            hdr.h.f + 1 : exact @name("plus");
            hdr.u.isValid() : exact;
            hdr.h.f & hdr.h.g : ternary @name("both");
        }
        actions = { a; }
    }
    apply {
        simple.apply();
        complex.apply();
        if (complex.apply().hit) { x = hdr.h.g; }
        switch (complex.apply().action_run) { a: { x = hdr.h.f; } }
        b = complex.apply().hit;
    }
}
// CHECK:      bit<8> key_0;
// CHECK-NEXT: table simple_0 {
// CHECK-NEXT:     key = {
// CHECK-NEXT:         hdr.h.f        : exact
// CHECK-NEXT:         key_0          : exact @name("hdr.s[x].f");
// CHECK-NEXT:         hdr.h.isValid(): exact
// CHECK-NEXT:         hdr.h.f & 8w0xf: ternary
// CHECK-NEXT:         8w0xf & hdr.h.g: ternary
// CHECK:      bit<8> key_1;
// CHECK-NEXT: bit<4> key_2;
// CHECK-NEXT: bit<8> key_3;
// CHECK-NEXT: bool key_4;
// CHECK-NEXT: bit<8> key_5;
// CHECK-NEXT: table complex_0 {
// CHECK-NEXT:     key = {
// CHECK-NEXT:         key_1: exact @name("hdr.s[0].f");
// CHECK-NEXT:         key_2: exact @name("low");
// CHECK-NEXT:         key_3: exact @name("plus");
// CHECK-NEXT:         key_4: exact @name("hdr.u.$valid$");
// CHECK-NEXT:         key_5: ternary @name("both");
// CHECK-LABEL: apply {
// CHECK-NEXT:      {
// CHECK-NEXT:          key_0 = hdr.s[x].f;
// CHECK-NEXT:          simple_0.apply();
// CHECK:           {{^ +\{$}}
// CHECK-NEXT:          key_1 = hdr.s[0].f;
// CHECK-NEXT:          key_2 = hdr.h.f[3:0];
// CHECK-NEXT:          key_3 = hdr.h.f + 8w1;
// CHECK-NEXT:          key_4 = hdr.u.isValid();
// CHECK-NEXT:          key_5 = hdr.h.f & hdr.h.g;
// CHECK-NEXT:          complex_0.apply();
// CHECK:           {{^ +\{$}}
// CHECK-NEXT:          key_1 = hdr.s[0].f;
// CHECK-NEXT:          key_2 = hdr.h.f[3:0];
// CHECK-NEXT:          key_3 = hdr.h.f + 8w1;
// CHECK-NEXT:          key_4 = hdr.u.isValid();
// CHECK-NEXT:          key_5 = hdr.h.f & hdr.h.g;
// CHECK-NEXT:          if (complex_0.apply().hit) {
// CHECK:           {{^ +\{$}}
// CHECK-NEXT:          key_1 = hdr.s[0].f;
// CHECK-NEXT:          key_2 = hdr.h.f[3:0];
// CHECK-NEXT:          key_3 = hdr.h.f + 8w1;
// CHECK-NEXT:          key_4 = hdr.u.isValid();
// CHECK-NEXT:          key_5 = hdr.h.f & hdr.h.g;
// CHECK-NEXT:          switch (complex_0.apply().action_run) {
// CHECK:           {{^ +\{$}}
// CHECK-NEXT:          key_1 = hdr.s[0].f;
// CHECK-NEXT:          key_2 = hdr.h.f[3:0];
// CHECK-NEXT:          key_3 = hdr.h.f + 8w1;
// CHECK-NEXT:          key_4 = hdr.u.isValid();
// CHECK-NEXT:          key_5 = hdr.h.f & hdr.h.g;
// CHECK-NEXT:          b = complex_0.apply().hit;
control CT(inout Hdrs hdr, inout bit<8> x, inout bool b);
package Top(CT c);
Top(C()) main;
