// Collection, warnings and removal of unused declarations.

#include "frontends/p4/unusedDeclarations.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "frontends/p4/toP4/toP4.h"
#include "frontends/parsers/parserDriver.h"
#include "test/unit/ir/diagnostics_capture.h"

namespace P4::Test {
namespace {

const IR::P4Program* parse(const char* text) {
    std::istringstream in(text);
    return P4ParserDriver::parse(in, "test.p4");
}

// Without the built-in declarations the parser's final states are written
// out, so that every path resolves.
const char* kProgram = R"(
match_kind { exact }
error { NoError }
enum Color { Red, Green }
enum bit<8> Code { A = 1 }
extern E { E(); bit<8> get(); }
extern bool static_assert(bool check);
header H { bit<8> f; }
parser P(inout H h) {
    state start { transition accept; }
    state orphan { transition start; }
    state accept { transition start; }
}
control A(inout H h) {
    E() e;
    bit<8> used;
    bit<8> onlyInAction;
    bit<8> withCall = e.get();
    bit<8> plain = 8w3;
    E() spare;
    action noop() {}
    table t { key = { h.f : exact; } actions = { noop; } }
    action dead(bit<8> p) { onlyInAction = 1; }
    action live(bit<8> q) { used = q; }
    apply { used = 1; h.f = used; live(1); }
}
control Unused(inout H h) { apply {} }
control Ctrl(inout H h);
parser Prs(inout H h);
package Pkg(Prs p, Ctrl c);
const bit<8> __arch = 1;
const bit<8> verify = 2;
const bool checked = static_assert(true);
Pkg(P(), A()) main;
)";

TEST(UnusedDeclarations, WarningsNameEachUnusedDeclarationOnce) {
    Diagnostics diagnostics;
    const auto* program = parse(kProgram);
    ASSERT_NE(program, nullptr);
    RemoveUnusedPolicy policy;
    WarnAboutUnusedDeclarations pass(policy);
    const auto* result = program->apply(pass);
    EXPECT_EQ(result, program) << "warnings change nothing";
    EXPECT_EQ(diagnostics.errors(), 0u) << diagnostics.text();
    for (const char* expected :
         {"'withCall' is unused", "'plain' is unused", "'spare' is unused", "table 't' is unused",
          "'dead' is unused", "'p' is unused", "control 'Unused' is unused"}) {
        EXPECT_TRUE(diagnostics.says(expected)) << expected << "\n" << diagnostics.text();
    }
    // Used things (a variable used only by an unused action counts as used
    // here), parameters of type declarations, "__" names, a top-level
    // "verify", static assertions and main are quiet; enumerations and
    // parser states are never warned about.
    for (const char* unexpected :
         {"'used' is unused", "'onlyInAction' is unused", "'q'", "'h' is unused", "__arch",
          "'verify'", "checked", "main", "Color", "Code", "orphan", "'e' is unused"}) {
        EXPECT_FALSE(diagnostics.says(unexpected)) << unexpected << "\n" << diagnostics.text();
    }
    EXPECT_EQ(diagnostics.warnings(), 7u) << diagnostics.text();
}

TEST(UnusedDeclarations, RemovalRepeatsUntilNothingIsUnused) {
    Diagnostics diagnostics;
    const auto* program = parse(kProgram);
    ASSERT_NE(program, nullptr);
    RemoveUnusedPolicy policy;
    RemoveAllUnusedDeclarations pass(policy, true);
    const auto* result = program->apply(pass);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(diagnostics.errors(), 0u) << diagnostics.text();
    std::string text = toP4(result);
    // Removed: the table (with an info naming its external name), the
    // action nobody calls and then the variable only it used, a variable
    // without side effects, enumerations, an unreached state, an unused
    // control, a constant that only asserts.
    EXPECT_TRUE(diagnostics.says("removing table 't'")) << diagnostics.text();
    EXPECT_TRUE(diagnostics.says("removing control 'Unused'")) << diagnostics.text();
    for (const char* gone :
         {"table t", "action dead", "onlyInAction", "plain", "enum Color", "enum bit<8> Code",
          "state orphan", "control Unused", "checked", "action noop"})
        EXPECT_EQ(text.find(gone), std::string::npos) << gone << "\n" << text;
    // Kept: what is used, extern instances, a call in an initializer, the
    // start state (the printer never shows "accept"), types the architecture
    // declares, "__" names, "verify", main, and every action parameter.
    for (const char* kept :
         {"bit<8> used", "withCall", "E() e", "E() spare", "action live(bit<8> q)", "state start",
          "control Ctrl", "package Pkg", "__arch", "verify", "Pkg(P(), A()) main", "match_kind"})
        EXPECT_NE(text.find(kept), std::string::npos) << kept << "\n" << text;
    EXPECT_EQ(diagnostics.warnings(), 0u) << diagnostics.text();
}

TEST(UnusedDeclarations, UsedSetPrintsEmpty) {
    UsedDeclSet set;
    std::ostringstream out;
    set.dbprint(out);
    EXPECT_EQ(out.str(), "Empty\n");
}

}  // namespace
}  // namespace P4::Test
