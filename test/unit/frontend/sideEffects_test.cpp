// Which expressions may change state.

#include "frontends/p4/sideEffects.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "frontends/common/resolveReferences/resolveReferences.h"
#include "frontends/p4/typeChecking/typeChecker.h"
#include "frontends/parsers/parserDriver.h"
#include "ir/pass_manager.h"
#include "lib/exceptions.h"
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

// One inspector asked in turn, as a pass keeps it: each answer is about that
// expression alone, whatever was asked before or forgotten between.
TEST(SideEffects, ReusedInspectorAnswersEachQuestionAfresh) {
    Diagnostics diag;
    const auto* ctor = new IR::ConstructorCallExpression(new IR::Type_Name(IR::ID("E")),
                                                         new IR::Vector<IR::Argument>());
    const IR::Expression* pure = new IR::Add(new IR::Constant(1), new IR::Constant(2));
    const IR::Expression* inside = new IR::Add(pure, ctor);
    struct Case {
        const IR::Expression* expression;
        bool forgetFirst;
        bool expected;
    } cases[] = {
        {ctor, false, true},   {pure, false, false}, {inside, false, true},
        {inside, false, true}, {pure, true, false},  {ctor, true, true},
        {new IR::Constant(3), false, false},
    };
    SideEffects reused(nullptr);
    for (const auto& c : cases) {
        if (c.forgetFirst) reused.forgetDeclarations();
        EXPECT_EQ(reused.has(c.expression, nullptr, nullptr), c.expected) << c.expression;
        EXPECT_EQ(reused.nodeWithSideEffect != nullptr, c.expected) << c.expression;
    }
}

/// The table each `if` condition applies ("" for none, "!" for a failure).
class FindApplied : public Inspector {
    TypeMap* typeMap;

 public:
    std::vector<std::string> tables;
    explicit FindApplied(TypeMap* typeMap) : typeMap(typeMap) {}
    bool preorder(const IR::IfStatement* s) override {
        HasTableApply finder(typeMap);
        try {
            s->condition->apply(finder, getChildContext());
        } catch (const Util::CompilerBug&) {
            tables.push_back("!");
            return true;
        }
        tables.push_back(finder.appliedTable == nullptr ? ""
                                                        : finder.appliedTable->name.name.string());
        if (finder.appliedTable != nullptr) {
            EXPECT_NE(finder.applyCall, nullptr);
        }
        return true;
    }
};

TEST(HasTableApply, FindsTheOneTableApplied) {
    Diagnostics diag;
    std::istringstream in(R"(
control d(inout bit<8> x) { apply { } }
control c(inout bit<8> x) {
    action a() { }
    table t { actions = { a; } }
    table u { actions = { a; } }
    d() di;
    apply {
        if (t.apply().hit) { x = 1; }
        if (x == 2 && !u.apply().miss) { x = 2; }
        if (x == 3) { di.apply(x); }
        if (x[0:0] == 1) { }
        if (t.apply().hit && u.apply().hit) { }
    }
})");
    const auto* program = P4ParserDriver::parse(in, "test.p4");
    ASSERT_NE(program, nullptr);
    TypeMap typeMap;
    ReferenceMap refMap;
    PassManager typing({new ResolveReferences(&refMap), new TypeInference(&typeMap, false)});
    program = program->apply(typing);
    ASSERT_NE(program, nullptr) << diag.text();
    FindApplied finder(&typeMap);
    program->apply(finder);
    EXPECT_EQ(finder.tables, (std::vector<std::string>{"t", "u", "", "", "!"})) << diag.text();
    EXPECT_THROW(HasTableApply(nullptr), Util::CompilerBug);
}


// Answers are kept per node and asked again from other parents: a subtree
// met a second time, through a parent not asked about yet, still carries
// its call up to that parent.
TEST(CallFreeExpressions, KeptAnswersReachEveryParent) {
    const auto* call = new IR::MethodCallExpression(new IR::PathExpression(IR::ID("f")));
    const IR::Expression* deep = new IR::Constant(0);
    for (int i = 1; i < 100; ++i) deep = new IR::BXor(deep, new IR::Constant(i));
    const auto* withCall = new IR::Add(new IR::Neg(call), new IR::Constant(1));
    const IR::Expression* shared = new IR::Sub(new IR::Constant(3), withCall);
    const auto* both = new IR::Mul(new IR::Mul(shared, shared), deep);
    const auto* ctor = new IR::ConstructorCallExpression(new IR::Type_Name(IR::ID("E")),
                                                         new IR::Vector<IR::Argument>());
    const auto* argument = new IR::MethodCallExpression(
        new IR::PathExpression(IR::ID("g")),
        new IR::Vector<IR::Argument>({new IR::Argument(ctor)}));
    CallFreeExpressions callFree;
    struct Case {
        const IR::Expression* expression;
        bool expected;
    } cases[] = {
        {deep, true},           {new IR::BXor(deep, deep), true}, {withCall, false},
        {new IR::Mul(withCall, deep), false}, {shared, false},    {both, false},
        {new IR::LNot(ctor), false},          {argument, false},
        {new IR::PathExpression(IR::ID("x")), true},
    };
    for (const auto& c : cases) EXPECT_EQ(callFree.check(c.expression), c.expected);
    // Asked afresh after forgetting, and in the other order; the second
    // parent of a shared subtree is met in the same walk as the first.
    callFree.clear();
    const auto* secondParent = new IR::Cmpl(withCall);
    EXPECT_FALSE(callFree.check(new IR::Add(new IR::Neg(withCall), secondParent)));
    EXPECT_FALSE(callFree.check(secondParent));
    EXPECT_FALSE(callFree.check(both));
    EXPECT_FALSE(callFree.check(withCall));
    EXPECT_TRUE(callFree.check(deep));
}

}  // namespace
}  // namespace P4::Test
