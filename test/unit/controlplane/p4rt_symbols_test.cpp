// The control-plane symbol table: hashed ids and their probing, explicit
// ids with their prefixes, and aliases.

#include <gtest/gtest.h>

#include "control-plane/p4RuntimeSymbolTable.h"
#include "test/unit/ir/diagnostics_capture.h"

namespace P4::ControlPlaneAPI {
namespace {

// The expected ids below show the kind in the top byte: 0x01 for an action and 0x02 for a table,
// the values `ACTION` and `TABLE` have in `P4Ids.Prefix`.
const auto ACTION = P4RuntimeSymbolType::P4RT_ACTION();
const auto TABLE = P4RuntimeSymbolType::P4RT_TABLE();

TEST(P4RuntimeSymbolTable, JenkinsHashOfOneLetter) {
    EXPECT_EQ(P4RuntimeSymbolTable::jenkinsOneAtATimeHash("a", 1), 0xca2e9442u);
    // With length 0 no byte is mixed in, and the final shifts and additions leave a zero state at
    // zero.
    EXPECT_EQ(P4RuntimeSymbolTable::jenkinsOneAtATimeHash("", 0), 0u);
}

// The hash of "a" is 0xca2e9442. Its low 24 bits, 0x2e9442, are kept and the top byte gives way to
// the kind, so the same name yields different ids as an action and as a table.
TEST(P4RuntimeSymbolTable, HashedIdCarriesTheKindsPrefix) {
    P4::Test::Diagnostics diagnostics;
    P4RuntimeSymbolTable symbols;
    symbols.add(ACTION, "a"_cs);
    symbols.add(TABLE, "a"_cs);
    // Ids are computed for one kind at a time, after the names are added, since probing depends on
    // which names share the kind.
    symbols.computeIdsForSymbols(ACTION);
    symbols.computeIdsForSymbols(TABLE);
    EXPECT_EQ(symbols.getId(ACTION, "a"_cs), 0x012e9442u);
    EXPECT_EQ(symbols.getId(TABLE, "a"_cs), 0x022e9442u);
    EXPECT_EQ(diagnostics.errors(), 0u);
}

TEST(P4RuntimeSymbolTable, A24BitCollisionProbesUpward) {
    // Both names hash to 0x...3e9656 in the low 24 bits; the one that sorts
    // first keeps the hash, whatever the order of addition.
    P4::Test::Diagnostics diagnostics;
    P4RuntimeSymbolTable symbols;
    // Added in reverse of the sorted order on purpose: "act_2744" still gets 0x013e9656, and
    // "act_8517" moves on to the next value.
    symbols.add(ACTION, "act_8517"_cs);
    symbols.add(ACTION, "act_2744"_cs);
    symbols.computeIdsForSymbols(ACTION);
    EXPECT_EQ(symbols.getId(ACTION, "act_2744"_cs), 0x013e9656u);
    EXPECT_EQ(symbols.getId(ACTION, "act_8517"_cs), 0x013e9657u);
}

TEST(P4RuntimeSymbolTable, ExplicitIdsAreClaimedFirstAndOnce) {
    P4::Test::Diagnostics diagnostics;
    P4RuntimeSymbolTable symbols;
    // An explicit id equal to a's hash pushes a's computed id up by one.
    symbols.add(ACTION, "b"_cs, 0x012e9442u);
    symbols.add(ACTION, "a"_cs);
    // The second claim on an id is the one error expected below. The test fixes that "c" does not
    // share the id of "b", not which id it gets instead.
    symbols.add(ACTION, "c"_cs, 0x012e9442u);
    symbols.add(ACTION, "b"_cs, 7u);  // a second addition changes nothing
    symbols.computeIdsForSymbols(ACTION);
    EXPECT_EQ(symbols.getId(ACTION, "b"_cs), 0x012e9442u);
    EXPECT_EQ(symbols.getId(ACTION, "a"_cs), 0x012e9443u);
    EXPECT_NE(symbols.getId(ACTION, "c"_cs), 0x012e9442u);
    EXPECT_EQ(diagnostics.errors(), 1u);
    // The message prints the id in decimal: 0x012e9442 is 19829826.
    EXPECT_TRUE(diagnostics.says("@id 19829826 is assigned to multiple declarations"));
}

TEST(P4RuntimeSymbolTable, UnknownNamesAndKindsAreInternalErrors) {
    P4::Test::Diagnostics diagnostics;
    P4RuntimeSymbolTable symbols;
    symbols.add(ACTION, "a"_cs);
    // "a" exists, but as an action: ids are looked up by kind and name together, whereas
    // `getAlias` takes a name alone.
    EXPECT_THROW(symbols.getId(TABLE, "a"_cs), Util::CompilerBug);
    EXPECT_THROW(symbols.getId(ACTION, "b"_cs), Util::CompilerBug);
    EXPECT_THROW(symbols.getAlias("b"_cs), Util::CompilerBug);
}

struct AliasCase {
    std::vector<const char *> names;
    const char *name;
    const char *alias;
};

// Suffixes begin after a dot. For "x.y.z" beside "w.y.z" and "q.z", both "z" and "y.z" are shared,
// so the full name remains. A full name may itself be a suffix of another: "c" stays "c" beside
// "a.c".
TEST(P4RuntimeSymbolTable, AliasIsTheShortestUniqueSuffix) {
    const AliasCase cases[] = {
        {{"ingress.t1", "egress.t1", "ingress.t2"}, "ingress.t2", "t2"},
        {{"ingress.t1", "egress.t1", "ingress.t2"}, "ingress.t1", "ingress.t1"},
        {{"ingress.t1", "egress.t1", "ingress.t2"}, "egress.t1", "egress.t1"},
        {{"c", "a.c"}, "c", "c"},
        {{"c", "a.c"}, "a.c", "a.c"},
        {{"x.y.z", "w.y.z", "q.z"}, "x.y.z", "x.y.z"},
        {{"x.y.z", "q.r"}, "x.y.z", "z"},
        {{".a", "b.a"}, ".a", ".a"},
    };
    // A fresh table per case keeps the names of one case from making suffixes ambiguous in the
    // next.
    for (const auto &c : cases) {
        P4::Test::Diagnostics diagnostics;
        P4RuntimeSymbolTable symbols;
        for (const char *name : c.names) symbols.add(ACTION, cstring(name));
        EXPECT_EQ(symbols.getAlias(cstring(c.name)), cstring(c.alias)) << c.name;
    }
}

TEST(P4RuntimeSymbolTable, AliasesSpanAllKinds) {
    P4::Test::Diagnostics diagnostics;
    P4RuntimeSymbolTable symbols;
    symbols.add(ACTION, "ctl.set"_cs);
    symbols.add(TABLE, "ctl2.set"_cs);
    // One name under two kinds counts once.
    symbols.add(TABLE, "ctl.set"_cs);
    // The suffix "set" is shared by an action and a table, so neither may use it although their
    // kinds differ.
    EXPECT_EQ(symbols.getAlias("ctl.set"_cs), "ctl.set"_cs);
    EXPECT_EQ(symbols.getAlias("ctl2.set"_cs), "ctl2.set"_cs);
}

}  // namespace
}  // namespace P4::ControlPlaneAPI
