// REQUIRES: p4-parser, p4include
// A parser that never ends, and one without a start state.
// RUN: %not %qzm-pna %s 2>&1 | FileCheck %s
#include <core.p4>
parser S(out bit<8> v) {
    state start { transition start; }
}
parser T(out bit<8> v) {
    state begin { transition accept; }
}
// CHECK: simplify-parsers-errors.p4(5): [--Werror=unreachable] error: parser S: Parser never reaches accept or reject state
// CHECK: simplify-parsers-errors.p4(8): [--Werror=not-found] error: parser T: parser does not have a `start' state
