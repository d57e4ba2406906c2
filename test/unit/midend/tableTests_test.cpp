// Miss removal and table-hit rewriting after the front end.
#include <gtest/gtest.h>

#include "lib/exceptions.h"
#include "midend/removeMiss.h"
#include "midend/tableHit.h"
#include "midend_harness.h"

namespace P4 {
namespace {

using Test::contains;

class TableTestsTest : public Test::MidendTest {};

TEST_F(TableTestsTest, MissBecomesHit) {
    const auto* p = frontEnd(R"(
struct S { bool miss; }
control C(inout bit<8> x, in bit<8> y, inout bool h, inout S s) {
    action a() { x = y; }
    table t { actions = { a; } }
    apply {
        if (t.apply().miss) { x = y; } else { x = x; }
        if (t.apply().miss) { x = y; }
        h = t.apply().miss;
        h = !t.apply().miss;
        h = s.miss && t.apply().miss;
        if (t.apply().hit) { x = y; }
        if (s.miss) { x = y; }
        h = s.miss;
    }
}
)");
    ASSERT_NE(p, nullptr) << diagnostics();
    RemoveMiss pass(&typeMap);
    std::string c = after(p, pass, "C");
    EXPECT_TRUE(contains(c, "apply { if (t.apply().hit) { x = x; } else { x = y; } "
                            "if (t.apply().hit) { ; } else { x = y; } "
                            "h = !t.apply().hit; h = !!t.apply().hit; "
                            "h = s.miss && !t.apply().hit; "
                            "if (t.apply().hit) { x = y; } if (s.miss) { x = y; } h = s.miss; }"));
}

TEST_F(TableTestsTest, ProgramWithoutMissIsUnchanged) {
    const auto* p = frontEnd(R"(
control C(inout bit<8> x, in bit<8> y) {
    action a() { x = y; }
    table t { actions = { a; } }
    apply { if (t.apply().hit) { x = y; } }
}
)");
    ASSERT_NE(p, nullptr) << diagnostics();
    const auto* before = p;
    RemoveMiss pass(&typeMap);
    EXPECT_EQ(p->apply(pass), before);
}

/// Makes the assignments to `h` compound, by the order they come in; the
/// type checker accepts no compound assignment to a `bool`.
struct Compound : public Transform {
    std::vector<char> ops;
    size_t next = 0;
    explicit Compound(std::vector<char> ops) : ops(std::move(ops)) {}
    const IR::Node* postorder(IR::AssignmentStatement* s) override {
        if (next >= ops.size()) return s;
        switch (ops[next++]) {
            case '&': return new IR::BAndAssign(s->left, s->right);
            case '|': return new IR::BOrAssign(s->left, s->right);
            case '^': return new IR::BXorAssign(s->left, s->right);
            case '+': return new IR::AddAssign(s->left, s->right);
            default: return s;
        }
    }
};

TEST_F(TableTestsTest, StoredHitBecomesIf) {
    const auto* p = frontEnd(R"(
control C(inout bool h, in bool c) {
    action a() { }
    table t { actions = { a; } }
    apply {
        h = t.apply().hit;
        h = !t.apply().hit;
        h = t.apply().hit;
        h = !t.apply().hit;
        h = t.apply().hit;
        h = !t.apply().hit;
        h = t.apply().hit;
        h = !t.apply().hit;
        h = t.apply().hit;
        h = !!t.apply().hit;
        h = t.apply().hit && c;
        if (t.apply().hit) { h = c; }
    }
}
)");
    ASSERT_NE(p, nullptr) << diagnostics();
    TypeChecking typeChecking(nullptr, &typeMap, false);
    p = p->apply(typeChecking);
    Compound compound({'=', '=', '&', '&', '|', '|', '^', '^', '+'});
    p = p->apply(compound);
    // Type checking would reject the compound forms: the worker alone.
    DoTableHit pass(&typeMap);
    std::string c = after(p, pass, "C");
    EXPECT_TRUE(contains(c, "apply { "
                            "if (t.apply().hit) { h = true; } else { h = false; } "
                            "if (t.apply().hit) { h = false; } else { h = true; } "
                            "if (t.apply().hit) { ; } else { h = false; } "
                            "if (t.apply().hit) { h = false; } else { ; } "
                            "if (t.apply().hit) { h = true; } else { ; } "
                            "if (t.apply().hit) { ; } else { h = true; } "
                            "if (t.apply().hit) { h ^= true; } else { ; } "
                            "if (t.apply().hit) { ; } else { h ^= true; } "
                            "h += t.apply().hit; h = !!t.apply().hit; h = t.apply().hit && c; "
                            "if (t.apply().hit) { h = c; } }"));
}

TEST_F(TableTestsTest, StoredHitThroughTheWrapper) {
    const auto* p = frontEnd(R"(
control C(inout bool h) {
    action a() { }
    table t { actions = { a; } }
    apply { h = t.apply().hit; }
}
)");
    ASSERT_NE(p, nullptr) << diagnostics();
    TableHit pass(&typeMap);
    std::string c = after(p, pass, "C");
    EXPECT_TRUE(contains(c, "apply { if (t.apply().hit) { h = true; } else { h = false; } }"));
    EXPECT_EQ(errorCount(), 0u) << diagnostics();
}

TEST_F(TableTestsTest, NullTypeMap) {
    EXPECT_THROW(DoRemoveMiss(nullptr), Util::CompilerBug);
    EXPECT_THROW(DoTableHit(nullptr), Util::CompilerBug);
}

}  // namespace
}  // namespace P4
