// The inline lists of actions and functions: callees first, and batches
// that never inline code that is itself being rewritten.

#include "frontends/p4/commonInlining.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "frontends/p4/actionsInlining.h"
#include "frontends/p4/inlining.h"
#include "test/unit/ir/diagnostics_capture.h"

namespace P4::Test {
namespace {

// Call graphs written as two-letter strings are turned into an inline list, and the batches it
// hands out are turned back into text for comparison. Actions keeps one node for each letter,
// because the list tells callers and callees apart by node and not by name. A list is filled
// first, then analyzed once, then drained with next until that returns null. The last two tests
// cover the rename table and the substitutions that inlining works with.
struct Actions {
    std::map<char, const IR::P4Action*> byName;
    const IR::P4Action* operator[](char name) {
        // An unknown letter inserts a null entry, and the reference lets the new action be stored
        // in that same entry, so a later lookup gives the same node.
        auto& a = byName[name];
        if (a == nullptr)
            a = new IR::P4Action(IR::ID(cstring(std::string(1, name))), new IR::ParameterList(),
                                 new IR::BlockStatement());
        return a;
    }
};

/// A list filled from calls written "ab" (a calls b), one statement each.
ActionsInlineList listOf(Actions& actions, const std::vector<const char*>& calls) {
    ActionsInlineList list;
    for (const char* c : calls) {
        auto* expr = new IR::MethodCallExpression(
            new IR::PathExpression(IR::ID(cstring(std::string(1, c[1])))));
        // The statement and expression are new for each call, so "ab" given twice makes two call
        // sites and the batch reads "a:bb".
        list.addCallInfo(new ActionCallInfo(actions[c[0]], actions[c[1]],
                                            new IR::MethodCallStatement(expr), expr));
    }
    return list;
}

/// The batches, each as "caller:callee" pairs in caller-name order.
std::vector<std::string> batches(Actions& actions, ActionsInlineList& list) {
    list.analyze();
    std::vector<std::string> result;
    while (auto* work = list.next()) {
        // Keyed by name, so the text does not depend on the order in which callsByCaller holds its
        // node pointers.
        std::map<std::string, std::string> text;
        for (const auto& [caller, sites] : work->callsByCaller)
            for (const auto& [statement, target] : sites)
                text[caller->name.name.string()] += target.first->name.name.string();
        std::string batch;
        for (const auto& [caller, callees] : text) batch += caller + ":" + callees + " ";
        result.push_back(batch);
    }
    (void)actions;
    return result;
}

TEST(SimpleInlineList, Batches) {
    struct Case {
        std::vector<const char*> calls;
        std::vector<std::string> expected;
    } cases[] = {
        {{}, {}},
        // b's call of c first; a receives b's expanded body after.
        {{"ab", "bc"}, {"b:c ", "a:b "}},
        {{"ab", "ab"}, {"a:bb "}},
        // Independent callers share a batch.
        {{"ab", "cb"}, {"a:b c:b "}},
        // A cycle still gives an order.
        {{"ab", "ba"}, {"b:a ", "a:b "}},
    };
    for (const auto& c : cases) {
        Actions actions;
        auto list = listOf(actions, c.calls);
        EXPECT_EQ(batches(actions, list), c.expected);
    }
}

TEST(SimpleInlineList, ReplaceRenamesWaitingRecords) {
    Actions actions;
    auto list = listOf(actions, {"ab", "bc"});
    list.analyze();
    auto* first = list.next();
    ASSERT_NE(first, nullptr);
    const auto* newB = new IR::P4Action(IR::ID("b"), new IR::ParameterList(),
                                        new IR::BlockStatement());
    // The first batch rewrote b, so the waiting call from a must now name the new b as its callee;
    // otherwise a would receive the body from before c was expanded.
    list.replace(actions['b'], newB);
    auto* second = list.next();
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(second->callsByCaller.size(), 1u);
    const auto& sites = second->callsByCaller.begin()->second;
    EXPECT_EQ(sites.begin()->second.first, newB);
    EXPECT_EQ(list.next(), nullptr);
}

TEST(SymRenameMap, InternalFailures) {
    Diagnostics diag;
    SymRenameMap renames;
    const auto* decl = new IR::Declaration_Variable(IR::ID("v"), IR::Type_Bits::get(8));
    EXPECT_THROW(renames.getName(decl), Util::CompilerBug);
    EXPECT_THROW(renames.getExtName(decl), Util::CompilerBug);
    renames.setNewName(decl, cstring("c_v"), cstring("c.v"));
    EXPECT_EQ(renames.getName(decl), "c_v"_cs);
    EXPECT_EQ(renames.getExtName(decl), "c.v"_cs);
    // A second name for the same declaration is refused even when it repeats the first one.
    EXPECT_THROW(renames.setNewName(decl, cstring("c_v"), cstring("c.v")), Util::CompilerBug);
}

TEST(PerInstanceSubstitutions, CopiesAreIndependent) {
    PerInstanceSubstitutions original;
    PerInstanceSubstitutions copy(original);
    const auto* param = new IR::Parameter(IR::ID("p"), IR::Direction::In, IR::Type_Bits::get(8));
    // The entry goes into the copy only; finding it in the original would mean both share one map.
    copy.parameterSubstitution.add(param, new IR::Argument(new IR::Constant(1)));
    EXPECT_TRUE(copy.parameterSubstitution.contains(param));
    EXPECT_FALSE(original.parameterSubstitution.contains(param));
}

}  // namespace
}  // namespace P4::Test
