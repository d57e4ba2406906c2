// Switch simplification reads types and compile-time constant marks, which
// these tests fill in by hand.
#include <gtest/gtest.h>

#include "frontends/p4/simplifySwitch.h"
#include "frontends/p4/switchAddDefault.h"
#include "frontends/p4/toP4/toP4.h"
#include "frontends/p4/typeChecking/typeMap.h"
#include "ir/ir.h"

namespace P4 {

namespace {

using namespace IR;  // NOLINT(build/namespaces)

// The number marks the block: assigning(2) prints as a block holding x = 2, so the printed text
// shows which case body was chosen.
const BlockStatement* assigning(int value) {
    IndexedVector<StatOrDecl> components;
    components.push_back(new AssignmentStatement(new PathExpression(ID("x")), new Constant(value)));
    return new BlockStatement(components);
}

/// Simplifies `switch (value) { cases }`; the switch comes back when kept.
const Node* simplify(const Expression* value, const Vector<SwitchCase>& cases,
                     bool constant = true) {
    TypeMap typeMap;
    // The mark belongs to this expression node, not to its value, so it must be set on the same
    // node that goes into the switch, and before the pass runs.
    if (constant) typeMap.setCompileTimeConstant(value);
    const auto* statement = new SwitchStatement(value, cases);
    DoSimplifySwitch pass(&typeMap);
    return statement->apply(pass);
}

TEST(SimplifySwitch, ConstantSelectsCase) {
    // Labels 1 and 2 assign their own number, and the optional default assigns 9, so each outcome
    // prints differently.
    auto cases = [](bool withDefault) {
        Vector<SwitchCase> result;
        result.push_back(new SwitchCase(new Constant(1), assigning(1)));
        result.push_back(new SwitchCase(new Constant(2), assigning(2)));
        if (withDefault) result.push_back(new SwitchCase(new DefaultExpression(), assigning(9)));
        return result;
    };
    struct Case {
        int value;
        bool withDefault;
        const char* text;
    } table[] = {
        {2, true, "{\n    x = 2;\n}"},
        {3, true, "{\n    x = 9;\n}"},
        {3, false, ";"},
    };
    // Value 2 picks its own case even with a default present. Value 3 matches no label: it takes
    // the default body when there is one and otherwise leaves an empty statement, printed as a
    // lone semicolon.
    for (const auto& c : table) {
        const Node* result = simplify(new Constant(c.value), cases(c.withDefault));
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(toP4(result), c.text) << c.value;
    }
}

TEST(SimplifySwitch, MatchFallsThroughToNextStatement) {
    Vector<SwitchCase> cases;
    // A null statement stands for a label that shares the body of the next case. Label 1 matches
    // here but has no body, so the result must be the block of label 2.
    cases.push_back(new SwitchCase(new Constant(1), nullptr));
    cases.push_back(new SwitchCase(new Constant(2), assigning(2)));
    EXPECT_EQ(toP4(simplify(new Constant(1), cases)), "{\n    x = 2;\n}");
}

TEST(SimplifySwitch, KeepsSwitchItCannotDecide) {
    Vector<SwitchCase> cases;
    // The label equals the value used in the first and last checks below, so a switch that stays
    // there is kept because of its expression and not for want of a matching label.
    cases.push_back(new SwitchCase(new Constant(1), assigning(1)));
    // Not marked constant.
    EXPECT_TRUE(simplify(new Constant(1), cases, false)->is<SwitchStatement>());
    // A name stays, even one marked constant.
    EXPECT_TRUE(simplify(new PathExpression(ID("k")), cases)->is<SwitchStatement>());
    // An error member or an unfolded cast cannot be compared with the labels.
    const auto* member = new Member(new TypeNameExpression(new Type_Name(ID("error"))), "NoError");
    EXPECT_TRUE(simplify(member, cases)->is<SwitchStatement>());
    EXPECT_TRUE(simplify(new Cast(Type_Bits::get(8), new Constant(1)), cases)
                    ->is<SwitchStatement>());
}

// Builds a switch on t.apply().action_run, where actions are those the table offers and labels
// those the switch handles. Each label gets an empty block.
const SwitchStatement* actionRunSwitch(std::initializer_list<const char*> actions,
                                       std::initializer_list<const char*> labels) {
    IndexedVector<ActionListElement> elements;
    for (const char* action : actions)
        elements.push_back(new ActionListElement(
            new MethodCallExpression(new PathExpression(ID(action)), new Vector<Argument>())));
    auto* expression = new Member(new MethodCallExpression(new Member(new PathExpression(ID("t")),
                                                                      "apply"),
                                                           new Vector<Argument>()),
                                  "action_run");
    // SwitchAddDefault is created without a type map, so the action list has to be reachable from
    // the expression itself. The type is therefore set by hand on the node.
    expression->type = new Type_ActionEnum(new ActionList(elements));
    Vector<SwitchCase> cases;
    for (const char* label : labels)
        cases.push_back(new SwitchCase(new PathExpression(ID(label)), new BlockStatement()));
    return new SwitchStatement(expression, cases);
}

// With actions a, b, c and labels a, b, action c is not handled, so a third case is appended: a
// default with an empty block.
TEST(SwitchAddDefault, AddsDefaultWhenActionsAreLeftOut) {
    SwitchAddDefault pass;
    const auto* partial = actionRunSwitch({"a", "b", "c"}, {"a", "b"})->apply(pass);
    const auto* result = partial->to<SwitchStatement>();
    ASSERT_NE(result, nullptr);
    ASSERT_EQ(result->cases.size(), 3u);
    EXPECT_TRUE(result->cases.back()->label->is<DefaultExpression>());
    EXPECT_EQ(toP4(result->cases.back()->statement), "{\n}");

    // Neither switch leaves an action out: the first names both in another order, the second has
    // an empty action list. The number of cases must therefore stay the same.
    for (const auto* full : {actionRunSwitch({"a", "b"}, {"b", "a"}), actionRunSwitch({}, {"a"})}) {
        const auto* kept = full->apply(pass)->to<SwitchStatement>();
        ASSERT_NE(kept, nullptr);
        EXPECT_EQ(kept->cases.size(), full->cases.size());
    }
}

}  // namespace

}  // namespace P4
