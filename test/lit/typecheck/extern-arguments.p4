// Extern constructor arguments given by name go to the parameter of that
// name, whatever their order; an optional parameter may be left out.
// RUN: %typecheck-driver --instances %s 2>&1 | FileCheck %s

extern Reg<T> { Reg(bit<32> size, @optional T init); T read(); }
extern Pair { Pair(bit<8> a, bool b); }
Reg<bit<8>>(32) positional;
Reg<bit<8>>(size = 32) skipped;
Reg(init = 8w1, size = 32) reordered;
Pair(b = true, a = 3) swapped;
control C();
package Pkg(C c);
control Impl() { apply { } }
Pkg(Impl()) main;

// CHECK: positional: Reg<bit<8>>
// CHECK: skipped: Reg<bit<8>>
// CHECK: reordered: Reg<bit<8>>
// CHECK: swapped: Pair
// CHECK-NOT: error:
