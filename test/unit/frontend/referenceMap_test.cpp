#include "frontends/common/resolveReferences/referenceMap.h"

#include <sstream>

#include <gtest/gtest.h>

#include "frontends/p4/reservedWords.h"
#include "lib/exceptions.h"
#include "test/unit/frontend/program_builder.h"
#include "test/unit/ir/diagnostics_capture.h"

namespace P4::Test {
namespace {

TEST(ReferenceMap, NewMapIsUpToDateForNoProgramAndPrintsEmpty) {
    ReferenceMap refMap;
    EXPECT_FALSE(refMap.checkMap(program({})));
    EXPECT_FALSE(refMap.checkMap(nullptr));
    EXPECT_EQ(printed(refMap), "Empty\n");
    const auto* p = program({});
    refMap.updateMap(p);
    EXPECT_TRUE(refMap.checkMap(p));
    refMap.clear();
    EXPECT_FALSE(refMap.checkMap(p));
}

TEST(ReferenceMap, BindingsAndTheirFailures) {
    ReferenceMap refMap;
    const auto* x = ref("x", 1);
    const auto* decl = var("x", 1);
    const auto* other = var("x", 2);
    EXPECT_EQ(refMap.getDeclaration(x->path), nullptr);
    EXPECT_THROW(refMap.getDeclaration(x->path, true), Util::CompilerBug);
    EXPECT_THROW(refMap.getDeclaration(static_cast<const IR::Path*>(nullptr)), Util::CompilerBug);
    EXPECT_THROW(refMap.setDeclaration(x->path, nullptr), Util::CompilerBug);

    refMap.setDeclaration(x->path, decl);
    refMap.setDeclaration(x->path, decl);  // the same binding again is fine
    EXPECT_EQ(refMap.getDeclaration(x->path, true), decl);
    try {
        refMap.setDeclaration(x->path, other);
        FAIL() << "rebinding accepted";
    } catch (const Util::CompilerBug& bug) {
        EXPECT_NE(std::string(bug.what()).find("already resolved to"), std::string::npos);
    }
    EXPECT_EQ(printed(refMap), std::string(IR::dbp(x->path).c_str()) + "->" +
                                 IR::dbp(decl).c_str() + "\n");

    const auto* self = new IR::This(at(3));
    EXPECT_EQ(refMap.getDeclaration(self), nullptr);
    EXPECT_THROW(refMap.getDeclaration(self, true), Util::CompilerBug);
    refMap.setDeclaration(self, decl);
    EXPECT_EQ(refMap.getDeclaration(self), decl);
    EXPECT_THROW(refMap.setDeclaration(self, other), Util::CompilerBug);
}

TEST(ReferenceMap, FreshNames) {
    struct Case {
        const char* base;
        std::vector<const char*> expected;  // successive requests
    };
    // Each case starts from a cleared map; "tmp" is used as a path name.
    const Case cases[] = {
        {"tmp", {"tmp_0", "tmp_1", "tmp_2"}},
        // A free name comes back whole; its variants drop the suffix.
        {"tmp_5", {"tmp_5", "tmp_0", "tmp_1"}},
        {"fresh_5", {"fresh_5", "fresh", "fresh_0"}},
        {"fresh_", {"fresh_", "fresh", "fresh_0"}},
        {"fresh3", {"fresh3", "fresh3_0"}},
        {"x_y", {"x_y", "x_y_0"}},
        {"123", {"123", "123_0"}},
        {"if", {"if_0", "if_1"}},
        {"NoAction", {"NoAction_0"}},
        {"state", {"state_0"}},
        // A base of "_" and digits only keeps its whole text.
        {"_12", {"_12", "_12_0"}},
        {"__7", {"__7", "__0", "__1"}},
        {"_", {"__0", "__1"}},
    };
    for (const auto& c : cases) {
        ReferenceMap refMap;
        refMap.setDeclaration(ref("tmp", 1)->path, var("tmp", 1));
        for (const char* expected : c.expected)
            EXPECT_EQ(refMap.newName(c.base), cstring(expected)) << "base " << c.base;
    }
}

TEST(ReferenceMap, SkipsNamesEnteredBeforeAndForgetsThemOnClear) {
    ReferenceMap refMap;
    refMap.usedName("x"_cs);
    refMap.usedName("x_1"_cs);
    EXPECT_EQ(refMap.newName("x"), "x_0"_cs);
    EXPECT_EQ(refMap.newName("x"), "x_2"_cs);
    EXPECT_EQ(refMap.newName("x_7"), "x_7"_cs);
    EXPECT_EQ(refMap.newName("x_7"), "x_3"_cs);
    refMap.clear();
    EXPECT_EQ(refMap.newName("x"), "x"_cs);
    EXPECT_EQ(refMap.newName("x"), "x_0"_cs);
}

TEST(ReferenceMap, MinimalNameGeneratorCollectsTheProgramsNames) {
    const auto* p = program({new IR::Declaration_Constant(at(1), id("x", 1), bits(8),
                                                          new IR::Constant(1)),
                             new IR::Declaration_Constant(at(2), id("x_0", 2), bits(8),
                                                          ref("y", 2))});
    MinimalNameGenerator names;
    p->apply(names);
    EXPECT_EQ(names.newName("x"), "x_1"_cs);
    EXPECT_EQ(names.newName("y"), "y_0"_cs);
    EXPECT_EQ(names.newName("z"), "z"_cs);
    EXPECT_EQ(names.newName("apply"), "apply_0"_cs);
}

TEST(ReferenceMap, MinimalNameGeneratorReadsNestedAndSharedNames) {
    // Names deep in expressions and statements, type names and the names of
    // declarations inside blocks; a subtree shared by two parents is read
    // (once) wherever it stands.
    const auto* shared = new IR::Add(ref("s", 4), new IR::Neg(ref("deep", 4)));
    const auto* c = control("ctl", 3, params({param("arg", 3, bits(8))}), {var("local", 3)},
                            block(5, {assign(ref("lhs", 5), shared),
                                      assign(ref("other", 6), shared)}));
    const auto* p = program({new IR::Declaration_Constant(at(1), id("k", 1), tname("T", 1),
                                                          new IR::Constant(1)),
                             c});
    MinimalNameGenerator names;
    p->apply(names);
    for (const char* taken : {"k", "T", "ctl", "arg", "local", "s", "deep", "lhs", "other"})
        EXPECT_EQ(names.newName(taken), cstring(std::string(taken) + "_0")) << taken;
    EXPECT_EQ(names.newName("free"), "free"_cs);
}

TEST(ReferenceMap, MinimalNameGeneratorKnowsEveryTreeItWasAppliedTo) {
    // Two trees and a copy of the generator made in between: each generator
    // knows the names of every tree it was applied to before it is asked.
    const auto* first = program({new IR::Declaration_Constant(at(1), id("a", 1), bits(8),
                                                              new IR::Constant(1))});
    const auto* second = program({new IR::Declaration_Constant(at(2), id("b", 2), bits(8),
                                                               ref("c", 2))});
    MinimalNameGenerator names;
    first->apply(names);
    MinimalNameGenerator copy(names);
    second->apply(names);
    EXPECT_EQ(names.newName("a"), "a_0"_cs);
    EXPECT_EQ(names.newName("b"), "b_0"_cs);
    EXPECT_EQ(names.newName("c"), "c_0"_cs);
    EXPECT_EQ(copy.newName("a"), "a_0"_cs);
    EXPECT_EQ(copy.newName("b"), "b"_cs);
    // Names handed out stay taken when another tree comes later.
    const auto* third = program({new IR::Declaration_Constant(at(3), id("a_1", 3), bits(8),
                                                              new IR::Constant(3))});
    third->apply(names);
    EXPECT_EQ(names.newName("a"), "a_2"_cs);
    EXPECT_EQ(names.newName("b"), "b_1"_cs);
}

TEST(ReservedWords, HoldsTheKeywordsThatAreNoNames) {
    // The 43 of the first language version, and six keywords of later ones
    // that the grammar takes nowhere as a name.
    EXPECT_EQ(reservedWords.size(), 49u);
    EXPECT_EQ(reservedWords.count("transition"_cs), 1u);
    EXPECT_EQ(reservedWords.count("value_set"_cs), 1u);
    EXPECT_EQ(reservedWords.count("for"_cs), 1u);
    EXPECT_EQ(reservedWords.count("NoAction"_cs), 1u);
    EXPECT_EQ(reservedWords.count("_"_cs), 1u);
    EXPECT_EQ(*reservedWords.begin(), "abstract"_cs);
}

}  // namespace
}  // namespace P4::Test
