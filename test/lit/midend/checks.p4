// REQUIRES: p4include
// What the target cannot run is refused in the mid end: loops (one error
// for the outer loop, none for the loop inside it), and each division or
// modulo that is no constant.
// RUN: %not %qzm-pna %s 2>&1 | FileCheck --check-prefix=LOOP --implicit-check-not=error: %s
// LOOP: checks.p4(17): [--Werror=unsupported] error: VESKA does not support loops
// The list stops at the first check that fails; without it the second one
// reports.
// RUN: %not %qzm-pna --excludeMidendPasses P4::VESKA::CheckUnsupported %s 2>&1 \
// RUN:   | FileCheck --check-prefix=DIV --implicit-check-not=error: %s
// DIV: checks.p4(15): [--Werror=invalid] error: x / y: could not evaluate expression at compilation time
// DIV: checks.p4(15): [--Werror=invalid] error: y % x: could not evaluate expression at compilation time
#include <core.p4>
control C(inout bit<8> x, inout bit<8> y) {
    action div() { x = x / y; y = y % x; x = 8w6 / 8w3; }
    apply {
        for (bit<8> i = 0; i < 4; i = i + 1) {
            for (bit<8> j = 1; j < 3; j = j + 1) { x = x + j; }
        }
        div();
    }
}
control CT(inout bit<8> x, inout bit<8> y);
package Top(CT c);
Top(C()) main;
