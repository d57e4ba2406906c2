// REQUIRES: p4include
// The size of a value set must be an integer literal.
// RUN: %not %qzm-pna %s 2>&1 | FileCheck --implicit-check-not=error: %s
#include <core.p4>

// A constructor parameter stays a name even after constant folding.
parser P(packet_in p)(bit<8> n) {
    value_set<bit<8>>(4) good;
// CHECK: value-sets.p4([[@LINE+1]]): [--Werror=expected] error: n: value_set size must be constant
    value_set<bit<8>>(n) named;
    state start { transition accept; }
}
