// The mid end's refusal of loops, over hand-built statements: each loop of
// either kind is one error at the loop, whatever it holds.
#include "backends/veska/pna_nic/checkUnsupported.h"

#include <gtest/gtest.h>

#include "test/unit/ir/diagnostics_capture.h"

namespace P4 {
namespace {

// Builds the loop by hand with an undeclared `r` as its collection, which works because the check
// is applied straight to the statements, with no name resolution or typing. The line number
// becomes the loop's position.
const IR::Statement *forIn(unsigned line, const IR::Statement *body) {
    auto *variable = new IR::Declaration_Variable(IR::ID("i"), IR::Type_Bits::get(8));
    return new IR::ForInStatement(Test::position(line), IR::Vector<IR::Annotation>(), variable,
                                  new IR::PathExpression(IR::ID("r")), body);
}

const IR::Statement *forLoop(unsigned line, const IR::Statement *body) {
    return new IR::ForStatement(Test::position(line), IR::Vector<IR::Annotation>(),
                                new IR::BoolLiteral(true), body);
}

TEST(CheckUnsupported, OneErrorPerOutermostLoop) {
    P4::Test::Diagnostics diagnostics;
    auto *block = new IR::BlockStatement({forIn(1, forLoop(2, new IR::EmptyStatement())),
                                          forLoop(3, forIn(4, new IR::EmptyStatement()))});
    VESKA::CheckUnsupported check;
    block->apply(check);
    EXPECT_EQ(diagnostics.errors(), 2u) << diagnostics.text();
    EXPECT_TRUE(diagnostics.says("(1): [--Werror=unsupported] error: VESKA does not support loops"))
        << diagnostics.text();
    EXPECT_TRUE(diagnostics.says("(3): [--Werror=unsupported] error: VESKA does not support loops"))
        << diagnostics.text();
}

}  // namespace
}  // namespace P4
