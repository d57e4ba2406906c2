// REQUIRES: p4-parser, p4include
// A parser that never ends is refused by the parser simplification; one
// without a start state already by the check of the parsed program.
// RUN: %not %qzm-pna --excludeFrontendPasses RemoveAllUnusedDeclarations,WarnAboutUnusedDeclarations %s 2>&1 | FileCheck --check-prefix=LOOP %s
// RUN: %not %qzm-pna --excludeFrontendPasses RemoveAllUnusedDeclarations,WarnAboutUnusedDeclarations -DNO_START %s 2>&1 | FileCheck --check-prefix=START %s
#include <core.p4>
#ifndef NO_START
parser S(out bit<8> v) {
    state start { transition start; }
}
// LOOP: simplify-parsers-errors.p4(8): [--Werror=unreachable] error: parser S: Parser never reaches accept or reject state
#else
parser T(out bit<8> v) {
    state begin { transition accept; }
}
// START: simplify-parsers-errors.p4(13): [--Werror=invalid] error: Parser T has no 'start' state
#endif
