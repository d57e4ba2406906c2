// REQUIRES: p4include
// A declaration that goes wrong before its "(" would have made it a function
// prototype declares no name: only the syntax error is reported, not a
// re-declaration of the type that the mistyped name stands for.
// RUN: %not %qzm-pna -o %t.json %s 2>&1 | FileCheck %s --implicit-check-not=Re-declaration
// RUN: printf 'typedef bit<8> T;\nbit T x = 4;\n' > %t.p4
// RUN: %not %qzm-pna --nocpp -o %t.json %t.p4 2>&1 | FileCheck --check-prefix=NOCPP %s --implicit-check-not=Re-declaration
// NOCPP: .p4(2):syntax error, unexpected IDENTIFIER, expecting (
#include <core.p4>
#include <pna.p4>
bit PortIdUint_t NET_PORTS = 4;
// CHECK: declaration-typo.p4([[# @LINE-1]]):syntax error, unexpected IDENTIFIER, expecting (
