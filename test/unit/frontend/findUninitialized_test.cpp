// Uninitialised-use warnings and the missing-return error on parsed
// programs whose declarations are typed by hand.

#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "frontends/common/resolveReferences/resolveReferences.h"
#include "frontends/p4/simplifyDefUse.h"
#include "frontends/parsers/parserDriver.h"
#include "test/unit/frontend/hand_typer.h"
#include "test/unit/ir/diagnostics_capture.h"

namespace P4::Test {
namespace {

/// Runs the write-set walk, FindUninitialized and RemoveUnused over every
/// control and function of a program; returns the simplified units.
std::vector<const IR::Node*> analyse(const char* text) {
    // Holds one entry per control, function or parser, in source order. The removal tests look at
    // the last entry, so the unit under test has to come last in its program.
    std::vector<const IR::Node*> units;
    std::istringstream in(text);
    const IR::P4Program* program = P4ParserDriver::parse(in, "test.p4");
    // ASSERT cannot be used in a function that returns a value, so the failure is recorded here
    // and the null check below returns an empty list.
    EXPECT_NE(program, nullptr);
    if (program == nullptr) return units;
    ReferenceMap refMap;
    TypeMap typeMap;
    // The built-in states must exist before names are resolved, or `accept` would not be found.
    // This step yields a new program, and the maps below are filled for the nodes of that one.
    program = program->apply(*new AddBuiltinStates());
    program->apply(*new ResolveReferences(&refMap));
    // Typing takes the reference map as input, so it follows name resolution. Both passes are run
    // for the maps they fill, and their results are dropped.
    program->apply(*new TypeDeclarations(&refMap, &typeMap));
    for (const auto* object : program->objects) {
        if (!object->is<IR::P4Control>() && !object->is<IR::Function>() &&
            !object->is<IR::P4Parser>())
            continue;
        // Definitions and uses are made afresh for each unit, so what one control or function
        // writes or reads does not count in the next.
        auto* all = new AllDefinitions(&refMap, &typeMap);
        ComputeWriteSet cws(all, &refMap, &typeMap);
        // The three walks depend on each other: this one fills `all`, FindUninitialized reads
        // `all` and records in `uses` which writes are read, and RemoveUnused goes by `uses`. Run
        // in another order, a later walk would find its input empty and take live writes for dead
        // ones.
        object->apply(cws);
        HasUses uses;
        FindUninitialized find(all, &refMap, &typeMap, &uses,
                               new HeaderDefinitions(&refMap, &typeMap, all));
        object->apply(find);
        // The simplified unit is only collected; `program` keeps the old one, so the walks over
        // later units still see nodes that the maps know.
        units.push_back(object->apply(*new RemoveUnused(&uses, &refMap, &typeMap)));
    }
    return units;
}

/// The statements of a unit that stay, in order, as short texts.
std::string statements(const IR::Node* unit) {
    // Works in postorder over the whole unit, so action bodies and other locals come before the
    // apply block when they are declared before it. Returns, conditions and switch labels leave no
    // trace in the text.
    struct Collect : public Inspector {
        std::string out;
        void postorder(const IR::AssignmentStatement* s) override {
            // Just the target is printed: `r[3:0] = 1;` becomes `r[3:0]=;`. Two writes to one
            // target therefore look alike, and a test tells them apart by their position.
            out += s->left->toString() + "=;";
        }
        void postorder(const IR::MethodCallStatement* s) override {
            out += s->methodCall->method->toString() + "();";
        }
        // A removed statement shows up as `empty;` in its old place, which lets the expected text
        // say which of several writes went.
        void postorder(const IR::EmptyStatement*) override { out += "empty;"; }
    } collect;
    unit->apply(collect);
    return collect.out;
}

// One program with the messages it must give. The counts are exact, so an extra warning fails a
// case even when the expected text is present.
struct Case {
    const char* name;
    const char* program;
    const char* expected;  // a part of the diagnostics, or "" for none
    unsigned warnings;
    unsigned errors;
};

// Carries the parameter type for TEST_P and gives the suite its name; the rows come from the
// instantiation below the table.
class FindUninitializedCases : public ::testing::TestWithParam<Case> {};

TEST_P(FindUninitializedCases, Diagnostics) {
    const Case& c = GetParam();
    Diagnostics diagnostics;
    analyse(c.program);
    // An empty text skips the search, and the two counts below still require that nothing, or just
    // the stated number, was reported.
    if (*c.expected) {
        EXPECT_TRUE(diagnostics.says(c.expected)) << diagnostics.text();
    }
    EXPECT_EQ(diagnostics.warnings(), c.warnings) << diagnostics.text();
    EXPECT_EQ(diagnostics.errors(), c.errors) << diagnostics.text();
}

// A warning is due as soon as one path reaches the read without a write. In WrittenOnOneBranch the
// path with `c` false skips `x = 1` and still returns `x`, which makes one warning; with the else
// branch of the next row both paths write, which makes none. A missing return counts in the last
// column, as an error, while an out parameter left unset is a warning.
const Case cases[] = {
    {"ReadBeforeWrite", "bit<8> f() { bit<8> x; return x; }", "x may be uninitialized", 1, 0},
    {"WrittenOnOneBranch",
     "bit<8> f(in bool c) { bit<8> x; if (c) { x = 1; } return x; }",
     "x may be uninitialized", 1, 0},
    {"WrittenOnBothBranches",
     "bit<8> f(in bool c) { bit<8> x; if (c) { x = 1; } else { x = 2; } return x; }", "", 0, 0},
    {"InParameterIsSet", "bit<8> f(in bit<8> a) { return a; }", "", 0, 0},
    {"ReturnOnOneBranchOnly",
     "bit<8> f(in bool c) { if (c) { return 1; } }",
     "Function 'f' does not return a value on all paths", 0, 1},
    {"ReturnOnBothBranches",
     "bit<8> f(in bool c) { if (c) { return 1; } else { return 2; } }", "", 0, 0},
    {"VoidNeedsNoReturn", "void f(in bool c) { if (c) { return; } }", "", 0, 0},
    {"OutParameterSetOnOneBranch",
     "void f(in bool c, out bit<8> b) { if (c) { b = 1; } }",
     "out parameter 'b' may be uninitialized when 'f' terminates", 1, 0},
    {"OutParameterSetOnEveryPath",
     "void f(in bool c, out bit<8> b) { b = 0; if (c) { b = 1; } }", "", 0, 0},
    // Both fields are unset; the second report shares the position and kind.
    {"StructReadWhole",
     "struct S { bit<8> a; bit<8> b; }\n"
     "control c() { S s; S t; apply { t = s; } }",
     "s.a may be uninitialized", 1, 0},
    {"StructMemberRead",
     "struct S { bit<8> a; bit<8> b; }\n"
     "bit<8> f() { S s; s.a = 1; return s.b; }",
     "s.b may be uninitialized", 1, 0},
    {"ControlLocalWrittenOnOneBranch",
     "control c(in bool k, out bit<8> r) { bit<8> x; apply { if (k) { x = 1; } r = x; } }",
     "x may be uninitialized", 1, 0},
    {"CompoundAssignmentReadsTarget",
     "control c(out bit<8> r) { apply { r += 1; } }", "r may be uninitialized", 1, 0},
    // The second call of the action reads x before any write.
    {"ActionAnalysedAtEachCall",
     "control c(out bit<8> r) { bit<8> x; action a() { r = x; } "
     "apply { x = 1; a(); x = x + 1; r = 0; a(); } }",
     "", 0, 0},
    {"ActionCallBeforeWrite",
     "control c(out bit<8> r) { bit<8> x; action a() { r = x; } apply { a(); x = 1; a(); } }",
     "x may be uninitialized", 1, 0},
    {"ActionDataIsSet",
     "control c(out bit<8> r) { action a(bit<8> d) { r = d; } "
     "table t { actions = { a(); } } apply { r = 0; t.apply(); } }",
     "", 0, 0},
    {"TableKeyRead",
     "match_kind { exact }\n"
     "control c(out bit<8> r) { bit<8> k; action a() { r = 1; } "
     "table t { key = { k : exact; } actions = { a(); } } apply { r = 0; t.apply(); } }",
     "k may be uninitialized", 1, 0},
    {"ParserStateReadsBeforeWrite",
     "parser p(out bit<8> r) { bit<8> x; state start { r = x; transition accept; } }",
     "x may be uninitialized", 1, 0},
    {"ParserWritesOnEveryPath",
     "parser p(in bool k, out bit<8> r) { state start { transition select(k) { "
     "true: one; default: two; } } state one { r = 1; transition accept; } "
     "state two { r = 2; transition accept; } }",
     "", 0, 0},
    {"ParserOutParameterSetOnOnePath",
     "parser p(in bool k, out bit<8> r) { state start { transition select(k) { "
     "true: one; default: accept; } } state one { r = 1; transition accept; } }",
     "out parameter 'r' may be uninitialized when 'p' terminates", 1, 0},
    {"SwitchWithoutDefaultMayMatchNothing",
     "control c(in bit<2> k, out bit<8> r) { bit<8> x; apply { "
     "switch (k) { 0: { x = 1; } 1: { x = 2; } } r = x; } }",
     "x may be uninitialized", 1, 0},
    // With a default label, some case has run past the switch.
    {"SwitchWithDefaultRunsACase",
     "control c(in bit<2> k, out bit<8> r) { bit<8> x; apply { "
     "switch (k) { 0: { x = 1; } default: { x = 2; } } r = x; } }",
     "", 0, 0},
    {"ActionRunSwitchCoveringEveryAction",
     "control c(out bit<8> r) { bit<8> x; action a() { } action b() { } "
     "table t { actions = { a(); b(); } } apply { "
     "switch (t.apply().action_run) { a: { x = 1; } b: { x = 2; } } r = x; } }",
     "", 0, 0},
    {"CodeAfterExitingLoopIsRead",
     "control c(out bit<8> r) { bit<8> x; apply { "
     "for (bit<8> i = 0; i < 4; i = i + 1) { exit; } r = x; } }",
     "x may be uninitialized", 2, 0},
    {"AbstractMethodImplementationReads",
     "extern E { E(); abstract void f(inout bit<8> x); void run(inout bit<8> v); }\n"
     "control c(inout bit<8> y) { bit<8> z; "
     "E() e = { void f(inout bit<8> x) { x = z; } }; apply { e.run(y); } }",
     "z may be uninitialized", 1, 0},
    {"CodeAfterExitIsNotRead",
     "control c(out bit<8> r) { bit<8> x; apply { r = 0; exit; r = x; } }", "", 0, 0},
};

INSTANTIATE_TEST_SUITE_P(Programs, FindUninitializedCases, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             // The row's name becomes part of the test name, so it must be unique
                             // in its table and made of letters and digits.
                             return std::string(info.param.name);
                         });

// `remaining` is the full text made by `statements`, so a row fails both when a live statement
// goes and when a dead one stays.
struct RemovalCase {
    const char* name;
    const char* program;
    const char* remaining;
};

class RemoveUnusedCases : public ::testing::TestWithParam<RemovalCase> {};

TEST_P(RemoveUnusedCases, Statements) {
    const RemovalCase& c = GetParam();
    Diagnostics diagnostics;
    auto units = analyse(c.program);
    // `back()` on an empty vector is undefined, so a program that failed to parse has to stop the
    // test here.
    ASSERT_FALSE(units.empty());
    EXPECT_EQ(statements(units.back()), c.remaining);
}

// A write goes when no read can see it. In OverwrittenBeforeRead, `x = 2` hides `x = 1` from `r =
// x`, which leaves `empty;x=;r=;`. For slices the covered bits decide: `r[7:0]` overwrites all of
// `r[3:0]`, but in the reverse order bits 7 to 4 of the first write survive, so both stay. When
// the value of an extern call is unused, the assignment shrinks to the bare call, because the call
// may have side effects; with @noSideEffects it goes altogether.
const RemovalCase removals[] = {
    {"DeadLocalWrite", "control c(out bit<8> r) { bit<8> x; apply { x = 1; r = 2; } }",
     "empty;r=;"},
    {"ReadWriteStays", "control c(out bit<8> r) { bit<8> x; apply { x = 1; r = x; } }",
     "x=;r=;"},
    {"OverwrittenBeforeRead",
     "control c(out bit<8> r) { bit<8> x; apply { x = 1; x = 2; r = x; } }",
     "empty;x=;r=;"},
    {"ExternCallResultUnusedKeepsCall",
     "extern E { E(); bit<8> get(); }\n"
     "control c(out bit<8> r) { E() e; bit<8> x; apply { x = e.get(); r = 0; } }",
     "e.get();r=;"},
    {"NoSideEffectsExternCallGoes",
     "extern E { E(); @noSideEffects bit<8> get(); }\n"
     "control c(out bit<8> r) { E() e; bit<8> x; apply { x = e.get(); r = 0; } }",
     "empty;r=;"},
    {"IsValidStatementGoes",
     "header H { bit<8> f; }\n"
     "control c(in H h) { apply { h.isValid(); } }",
     "empty;"},
    {"SetValidStays",
     "header H { bit<8> f; }\n"
     "control c(inout H h) { apply { h.setValid(); } }",
     "h.setValid();"},
    // The wider slice write covers the narrower one before it.
    {"WriteReadInActionStays",
     "control c(out bit<8> r) { bit<8> x; action a() { r = x; } apply { x = 1; a(); } }",
     "r=;x=;a();"},
    {"ActionNeverCalledLosesItsWrites",
     "control c(out bit<8> r) { bit<8> x; action a() { x = 1; } apply { r = 0; } }",
     "empty;r=;"},
    // Every run of the table writes r through its only action.
    {"WriteInTableActionStays",
     "control c(out bit<8> r) { action a() { r = 1; } "
     "table t { actions = { a(); } } apply { r = 0; t.apply(); } }",
     "r=;empty;t.apply();"},
    // Both cases' writes reach the read after the switch.
    {"SwitchCasesWritesStay",
     "control c(in bit<2> k, out bit<8> r) { bit<8> x; apply { "
     "switch (k) { 0: { x = 1; } default: { x = 2; } } r = x; } }",
     "x=;x=;r=;"},
    // The implementation's write leaves through its inout parameter.
    {"AbstractMethodImplementationWriteStays",
     "extern E { E(); abstract void f(inout bit<8> x); void run(inout bit<8> v); }\n"
     "control c(inout bit<8> y) { E() e = { void f(inout bit<8> x) { x = x + 1; } }; "
     "apply { e.run(y); } }",
     "x=;e.run();"},
    {"CoveredSliceWriteGoes",
     "control c(out bit<16> r) { apply { r[3:0] = 1; r[7:0] = 2; } }",
     "empty;r[7:0]=;"},
    {"WiderSliceWriteStays",
     "control c(out bit<16> r) { apply { r[7:0] = 1; r[3:0] = 2; } }",
     "r[7:0]=;r[3:0]=;"},
    {"ConstantIndexReadsOneElement",
     "control c(out bit<8> r) { bit<8>[2] a; apply { a[0] = 1; a[1] = 2; r = a[1]; } }",
     "empty;a[1]=;r=;"},
    {"ComputedIndexReadsEveryElement",
     "control c(in bit<1> i, out bit<8> r) { bit<8>[2] a; "
     "apply { a[0] = 1; a[1] = 2; r = a[i]; } }",
     "a[0]=;a[1]=;r=;"},
};

INSTANTIATE_TEST_SUITE_P(Programs, RemoveUnusedCases, ::testing::ValuesIn(removals),
                         [](const ::testing::TestParamInfo<RemovalCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(FindUninitialized, SliceWriteReadsTheOtherBits) {
    Diagnostics diagnostics;
    // The write sets 4 of the 16 bits, so 12 bits of `x` are still unset when `r = x` reads the
    // whole variable.
    analyse("control c(out bit<16> r) { bit<16> x; apply { x[3:0] = 1; r = x; } }");
    EXPECT_TRUE(diagnostics.says("x may be uninitialized")) << diagnostics.text();
}

/// A parsed, hand-typed program after DoSimplifyDefUse.
const IR::P4Program* simplify(std::istream& in) {
    const IR::P4Program* program = P4ParserDriver::parse(in, "test.p4");
    if (program == nullptr) return nullptr;
    ReferenceMap refMap;
    TypeMap typeMap;
    // No built-in states are added here, unlike in `analyse`, so the programs passed in must not
    // contain a parser that goes to `accept` or `reject`.
    program->apply(*new ResolveReferences(&refMap));
    program->apply(*new TypeDeclarations(&refMap, &typeMap));
    return program->apply(*new DoSimplifyDefUse(&refMap, &typeMap));
}

TEST(DoSimplifyDefUse, SimplifiesEveryUnitButAbstractMethodImplementations) {
    Diagnostics diagnostics;
    std::istringstream in(
        "extern E { E(); abstract void f(inout bit<8> x); void run(inout bit<8> v); }\n"
        "bit<8> g(in bit<8> a) { bit<8> d; d = 1; return a; }\n"
        "control c(inout bit<8> y) { bit<8> z; "
        "E() e = { void f(inout bit<8> x) { x = 1; } }; apply { z = 1; e.run(y); } }\n");
    const IR::P4Program* program = simplify(in);
    ASSERT_NE(program, nullptr);
    EXPECT_EQ(diagnostics.errors(), 0u) << diagnostics.text();
    // The indexes follow the source: 0 is the extern, 1 is `g`, 2 is `c`. In `g` the write to `d`
    // is never read and becomes empty, while the return is not printed.
    EXPECT_EQ(statements(program->objects.at(1)), "empty;");
    // The `x=;` comes first because the instance `e` with its method body is declared before the
    // apply block. The dead `z = 1` in the control itself is the `empty;` after it.
    EXPECT_EQ(statements(program->objects.at(2)), "x=;empty;e.run();");
}

TEST(DoSimplifyDefUse, KeepsEverythingAfterAnError) {
    Diagnostics diagnostics;
    // With `c` false the function ends without a return, which is the error. The write to `d` is
    // dead as well and would normally go, so finding it in place shows that the error stopped the
    // removal.
    std::istringstream in("bit<8> g(in bool c) { bit<8> d; d = 1; if (c) { return 1; } }\n");
    const IR::P4Program* program = simplify(in);
    ASSERT_NE(program, nullptr);
    EXPECT_TRUE(diagnostics.says("Function 'g' does not return a value on all paths"));
    EXPECT_EQ(statements(program->objects.at(0)), "d=;");
}

TEST(IfInParser, FindsOnlyIfsInParsers) {
    Diagnostics diagnostics;
    // The flag starts as false and the visitor is given its address, so a true result means the
    // visitor has set it. The check needs neither names nor types, so the parsed program is used
    // as it is.
    auto found = [](const char* text) {
        std::istringstream in(text);
        const IR::P4Program* program = P4ParserDriver::parse(in, "test.p4");
        bool flag = false;
        program->apply(*new IfInParser(&flag));
        return flag;
    };
    // Both programs contain an `if`; they differ in whether it stands in a control or in a parser
    // state.
    EXPECT_FALSE(found("control c(in bool k) { apply { if (k) { exit; } } }"));
    EXPECT_TRUE(found("parser p(in bool k) { state start { if (k) { } transition accept; } }"));
}

}  // namespace
}  // namespace P4::Test
