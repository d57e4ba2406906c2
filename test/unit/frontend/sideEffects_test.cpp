// Which expressions may change state.

#include "frontends/p4/sideEffects.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "frontends/parsers/parserDriver.h"
#include "test/unit/ir/diagnostics_capture.h"

namespace P4::Test {
namespace {

/// Asks about the right-hand side of every assignment, in its own scope.
class AskRight : public Inspector {
 public:
    std::vector<bool> answers;
    bool preorder(const IR::AssignmentStatement* s) override {
        answers.push_back(SideEffects::check(s->right, this, nullptr, getChildContext()));
        return false;
    }
};

std::vector<bool> ask(const std::string& text) {
    std::istringstream in(text);
    const auto* program = P4ParserDriver::parse(in, "test.p4");
    if (program == nullptr) return {};
    AskRight asker;
    program->apply(asker);
    return asker.answers;
}

TEST(SideEffects, ExpressionsWithoutCallsHaveNone) {
    Diagnostics diag;
    auto answers = ask(R"(header H { bit<8> a; }
control c(inout H h, inout bit<8> x) {
    apply {
        x = h.a + 1;
        x = x[3:0] ++ x[7:4];
        x = (bit<8>)h.a;
    }
})");
    EXPECT_EQ(answers, (std::vector<bool>{false, false, false})) << diag.text();
}

// Method calls are classified from their types: their cases wait for type
// inference. A constructor call counts wherever it stands.
TEST(SideEffects, ConstructorCallsCount) {
    Diagnostics diag;
    const auto* ctor = new IR::ConstructorCallExpression(new IR::Type_Name(IR::ID("E")),
                                                         new IR::Vector<IR::Argument>());
    const auto* inside = new IR::Add(new IR::Constant(1), ctor);
    EXPECT_TRUE(SideEffects::check(ctor, nullptr));
    EXPECT_TRUE(SideEffects::check(inside, nullptr));
    EXPECT_FALSE(SideEffects::check(new IR::Add(new IR::Constant(1), new IR::Constant(2)),
                                    nullptr));
}

}  // namespace
}  // namespace P4::Test
