// Which key expressions may stay as written.
#include <gtest/gtest.h>

#include "frontends/p4/toP4/toP4.h"
#include "ir/ir.h"
#include "lib/exceptions.h"
#include "midend/simplifyKey.h"

namespace P4 {
namespace {

using namespace IR;  // NOLINT(build/namespaces)

// Checks which key expressions the policies IsLikeLeftValue, IsMask and OrPolicy accept as simple.
// The expressions are built directly as IR nodes, with no parsing or typing, and are passed to
// isSimple with a null context. Small helpers build paths and fields, a table of cases holds the
// expected answers, and a counting stub shows which side of an OrPolicy was asked.
const Expression* path(const char* name) { return new PathExpression(ID(name)); }
const Expression* field(const char* base, const char* name) {
    return new Member(path(base), ID(name));
}

// One expression with the answer expected from each of the two policies.
struct Case {
    const Expression* expression;
    bool likeLeftValue;
    bool mask;
};

TEST(KeyPolicies, LeftValuesAndMasks) {
    const auto* stack = new Member(path("h"), ID("s"));
    const auto* m_f = field("m", "f");
    // A path, a field, or a field of a stack element with a variable index passes both policies; a
    // constant index passes neither. IsMask also accepts such a value combined by BAnd with one
    // constant on either side, but not two fields, nor a mask of a mask.
    const Case cases[] = {
        {m_f, true, true},
        {path("x"), true, true},
        {new Member(new ArrayIndex(stack, path("i")), ID("f")), true, true},
        {new Member(new ArrayIndex(stack, new Constant(0)), ID("f")), false, false},
        {new Slice(m_f, new Constant(7), new Constant(0)), false, false},
        {new Add(m_f, new Constant(1)), false, false},
        {new Cast(Type_Bits::get(8), m_f), false, false},
        {new Constant(3), false, false},
        {new BAnd(m_f, new Constant(0x0F)), false, true},
        {new BAnd(new Constant(0x0F), m_f), false, true},
        {new BAnd(m_f, field("m", "g")), false, false},
        {new BAnd(new BAnd(m_f, new Constant(1)), new Constant(2)), false, false},
        {new MethodCallExpression(path("f"), new Vector<Argument>()), false, false},
    };
    // The same two objects answer for all cases, so an answer that leaked into the next question
    // would show up.
    IsLikeLeftValue likeLeftValue;
    IsMask mask;
    for (const auto& c : cases) {
        EXPECT_EQ(likeLeftValue.isSimple(c.expression, nullptr), c.likeLeftValue)
            << toP4(c.expression);
        EXPECT_EQ(mask.isSimple(c.expression, nullptr), c.mask) << toP4(c.expression);
    }
    // The flag is reset by every question, not only the first.
    EXPECT_TRUE(likeLeftValue.isSimple(m_f, nullptr));
}

TEST(KeyPolicies, WithoutVariableIndexes) {
    const auto* stack = new Member(path("h"), ID("s"));
    const auto* element = new Member(new ArrayIndex(stack, path("i")), ID("f"));
    const auto* m_f = field("m", "f");
    // Passing false withdraws the variable index, and IsMask applies this to the operand under the
    // mask too.
    IsLikeLeftValue likeLeftValue(false);
    IsMask mask(false);
    EXPECT_FALSE(likeLeftValue.isSimple(element, nullptr));
    EXPECT_FALSE(mask.isSimple(new BAnd(element, new Constant(0x0F)), nullptr));
    EXPECT_TRUE(likeLeftValue.isSimple(m_f, nullptr));
    EXPECT_TRUE(mask.isSimple(new BAnd(m_f, new Constant(0x0F)), nullptr));
}

// Gives a fixed answer and counts how often it was asked.
struct Answer : public KeyIsSimple {
    bool answer;
    int asked = 0;
    explicit Answer(bool answer) : answer(answer) {}
    bool isSimple(const Expression*, const Visitor_Context*) override {
        ++asked;
        return answer;
    }
};

TEST(KeyPolicies, OrAsksTheRightOnlyAfterNo) {
    const Expression* e = path("x");
    Answer yes(true), no(false);
    OrPolicy first(&yes, &no);
    EXPECT_TRUE(first.isSimple(e, nullptr));
    // The left side said yes, so the right one was not consulted.
    EXPECT_EQ(no.asked, 0);
    OrPolicy second(&no, &yes);
    EXPECT_TRUE(second.isSimple(e, nullptr));
    // The count runs on across the policies: this is the first time the stub was asked, now as the
    // left side.
    EXPECT_EQ(no.asked, 1);
    OrPolicy neither(&no, &no);
    EXPECT_FALSE(neither.isSimple(e, nullptr));
    // A missing policy is caught on construction, before any question is asked.
    EXPECT_THROW(OrPolicy(nullptr, &yes), Util::CompilerBug);
    EXPECT_THROW(OrPolicy(&yes, nullptr), Util::CompilerBug);
    EXPECT_THROW(IsValid(nullptr), Util::CompilerBug);
}

}  // namespace
}  // namespace P4
