// Table applications nested in the action lists and keys of other tables.

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>

#include "frontends/common/resolveReferences/resolveReferences.h"
#include "frontends/p4/sideEffects.h"
#include "frontends/p4/typeChecking/typeChecker.h"
#include "frontends/parsers/parserDriver.h"
#include "ir/pass_manager.h"
#include "test/unit/ir/diagnostics_capture.h"

namespace P4::Test {
namespace {

// Returns the program as it stands after typing, or null if parsing failed. Later passes must run
// on this result and not on the parsed tree, because typeMap describes the typed nodes. The
// reference map is needed during typing alone and ends with this function.
const IR::P4Program* typed(const std::string& text, TypeMap* typeMap) {
    std::istringstream in(text);
    const auto* program = P4ParserDriver::parse(in, "test.p4");
    if (program == nullptr) return nullptr;
    ReferenceMap refMap;
    PassManager typing({new ResolveReferences(&refMap), new TypeInference(typeMap, false)});
    return program->apply(typing);
}

// The control is left open here, so this text parses only once tail has been added, with inActions
// optionally in between. It declares its own match_kind because no include supplies one.
const char* const head = R"(
match_kind { exact }
extern bool pick(in bool a, in bool b);
control c(inout bit<8> x) {
    action a(in bool b) { }
    table t { actions = { a(true); } }
    table u { actions = { a(false); } }
    table keyed { key = { x : exact; } actions = { a(pick(true, false)); } }
    table inKey { key = { t.apply().hit : exact @name("th"); } actions = { a(true); } }
    table twoInKey { key = { pick(t.apply().hit, u.apply().hit) : exact @name("p"); } actions = { a(true); } }
)";
const char* const inActions = R"(
    table inAction { actions = { a(pick(t.apply().hit, true)); } }
    table twoInAction { actions = { a(pick(t.apply().hit, u.apply().miss)); } }
)";
// The tables of inActions are not applied here, yet they are still reported: being declared is
// enough.
const char* const tail = R"(
    apply { keyed.apply(); inKey.apply(); twoInKey.apply(); }
})";

TEST(TablesInKeys, CollectsTablesAppliedInKeys) {
    Diagnostics diag;
    TypeMap typeMap;
    const auto* prog = typed(std::string(head) + tail, &typeMap);
    ASSERT_NE(prog, nullptr) << diag.text();
    // Typing must leave no errors behind, so that the counts further down belong to the passes
    // under test.
    ASSERT_EQ(diag.errors(), 0u) << diag.text();
    std::set<const IR::P4Table*> applied;
    TablesInKeys inKeys(&typeMap, &applied);
    EXPECT_STREQ(inKeys.name(), "TableInKeys");
    prog->apply(inKeys);
    std::set<std::string> names;
    for (const auto* table : applied) names.insert(table->name.name.string());
    // Table t is applied in the keys of both inKey and twoInKey but appears once in the set.
    // Tables applied just in the apply block, such as keyed, are not collected.
    EXPECT_EQ(names, (std::set<std::string>{"t", "u"}));
    // A second run starts afresh: the same set, not a growing one.
    prog->apply(inKeys);
    EXPECT_EQ(applied.size(), 2u);
    // Table keyed has a nested call in its action argument, pick(true, false), but no table
    // application within it, so this pass must stay silent.
    TablesInActions inActions(&typeMap);
    prog->apply(inActions);
    EXPECT_EQ(diag.errors(), 0u) << diag.text();
}

TEST(TablesInActions, RejectsTablesAppliedInActionArguments) {
    Diagnostics diag;
    TypeMap typeMap;
    const auto* prog = typed(std::string(head) + inActions + tail, &typeMap);
    ASSERT_NE(prog, nullptr) << diag.text();
    ASSERT_EQ(diag.errors(), 0u) << diag.text();
    TablesInActions inActions(&typeMap);
    prog->apply(inActions);
    // Each call on the way from an application up to the action call, each
    // at its own position: three for one table, four for two.
    std::string text = diag.text();
    size_t count = 0;
    for (size_t at = text.find("table invocation in action argument"); at != std::string::npos;
         at = text.find("table invocation in action argument", at + 1))
        count++;
    EXPECT_EQ(count, 7u) << text;
    // Equal to the number of messages found in the text, so no error of another kind was reported.
    EXPECT_EQ(diag.errors(), 7u);
}

}  // namespace
}  // namespace P4::Test
