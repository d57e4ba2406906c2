/*
 * Runs the whole front end on small programs built directly as IR and checks what can be seen from
 * outside: the returned program, the files written, the error count and the order of passes. The
 * fixture sets up a compile context, options, a scratch directory and a captured std::cerr for
 * each test. Tests steer a run through the options, mostly by excluding passes by name, and watch
 * it through debug hooks that are called with each pass's list, number and name.
 */
#include "frontends/p4/frontend.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "frontends/common/compiler_options.h"
#include "frontends/p4/toP4/toP4.h"
#include "ir/ir.h"
#include "lib/compile_context.h"
#include "scratch_dir.h"

namespace P4 {
namespace {

using namespace IR;  // NOLINT(build/namespaces)

// The order of the members matters, since they are built top to bottom: the guard needs a finished
// `context`, and `dir` is a reference into `scratch`. They are destroyed in reverse, so the guard
// goes before the context it points to.
class FrontEndTest : public ::testing::Test {
 protected:
    BaseCompileContext context;
    AutoCompileContext guard{&context};
    CompilerOptions options{"test"};
    ::P4::Test::ScratchDir scratch;
    const std::filesystem::path& dir = scratch.path;
    std::stringstream captured;
    std::streambuf* saved = nullptr;

    void SetUp() override { saved = std::cerr.rdbuf(captured.rdbuf()); }
    // The old buffer must be put back before `captured` is destroyed with the fixture, or
    // std::cerr would keep writing to a dead buffer.
    void TearDown() override { std::cerr.rdbuf(saved); }
    static std::string read(const std::filesystem::path& file) { return ::P4::Test::ScratchDir::read(file); }
    // Builds a program with the single control `C`, which has no parameters and just the given
    // statement in its body.
    static const P4Program* program(const StatOrDecl* body = new ExitStatement()) {
        auto type = new Type_Control("C", new ParameterList());
        return new P4Program(Vector<Node>(
            {new P4Control("C", type, new BlockStatement({body}))}));
    }
};

TEST_F(FrontEndTest, PrettyPrintWritesTheParsedProgram) {
    options.prettyPrintFile = dir / "out.p4";
    // The control is used by nothing: keep it, to compare the result; the
    // inliners would remove it too.
    options.optimizationLevel = 0;
    options.excludeFrontendPasses = true;
    options.frontendPassesToExclude = {cstring("RemoveAllUnusedDeclarations"),
                                       cstring("RemoveRedundantParsers")};
    const P4Program* source = program();
    const P4Program* result = FrontEnd().run(options, source);
    // Pointers are compared, not contents: getting the very same node back shows that no pass
    // replaced any part of the program.
    EXPECT_EQ(result, source);
    EXPECT_EQ(read(dir / "out.p4"), "control C() {\n    apply {\n        exit;\n    }\n}\n\n");
}

TEST_F(FrontEndTest, UnwritablePrettyPrintFileStopsTheList) {
    // The directory `missing` is not created, so opening the file fails.
    options.prettyPrintFile = dir / "missing" / "out.p4";
    std::vector<std::string> seen;
    FrontEnd frontEnd;
    frontEnd.addDebugHook([&](const char*, unsigned, const char* pass, const Node*) {
        seen.emplace_back(pass);
    });
    frontEnd.run(options, program());
    EXPECT_EQ(context.errorReporter().getErrorCount(), 1u);
    EXPECT_NE(captured.str().find("Error writing output to file"), std::string::npos);
    // The annotation bodies come first; nothing runs after the print.
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), "PrettyPrint");
    // CreateBuiltins comes after PrettyPrint in the list, so its absence shows that the run was
    // cut short.
    EXPECT_EQ(std::count(seen.begin(), seen.end(), "CreateBuiltins"), 0);
}

TEST_F(FrontEndTest, HooksSeeEveryPassInOrder) {
    std::vector<std::string> seen;
    FrontEnd frontEnd;
    frontEnd.addDebugHook([&](const char* manager, unsigned seq, const char* pass, const Node*) {
        // Joins list, number and pass, so the first pass of the list `FrontEnd` reads
        // `FrontEnd_0_ParseAnnotationBodies`.
        seen.push_back(std::string(manager) + "_" + std::to_string(seq) + "_" + pass);
    });
    EXPECT_NE(frontEnd.run(options, program()), nullptr);
    // Nested passes are seen before the list that holds them, each list
    // numbering its own passes.
    ASSERT_GE(seen.size(), 7u);
    EXPECT_EQ(seen[0], "ParseAnnotationBodies_0_ParseAnnotations");
    EXPECT_EQ(seen[1], "ParseAnnotationBodies_1_P4::ClearTypeMap");
    EXPECT_EQ(seen[2], "FrontEnd_0_ParseAnnotationBodies");
    EXPECT_EQ(seen[3], "FrontEnd_1_PrettyPrint");
    EXPECT_EQ(seen[4], "FrontEnd_2_ValidateParsedProgram");
    EXPECT_EQ(seen[5], "FrontEnd_3_CreateBuiltins");
    EXPECT_EQ(seen.back().rfind("FrontEnd_", 0), 0u) << seen.back();
    // 13 is the length of `_FrontEndLast`, so this compares the end of the name and leaves the
    // pass number open.
    EXPECT_EQ(seen.back().substr(seen.back().size() - 13), "_FrontEndLast") << seen.back();
}

TEST_F(FrontEndTest, NoProgramRunsNothing) {
    // Without a program the result is null, with or without the listing; the names are written to
    // the stream without a pass being run.
    EXPECT_EQ(FrontEnd().run(options, nullptr), nullptr);
    options.listFrontendPasses = true;
    std::stringstream out;
    EXPECT_EQ(FrontEnd().run(options, nullptr, &out), nullptr);
    // The whole listing is checked end to end; here its ends.
    EXPECT_EQ(out.str().rfind("ParseAnnotationBodies\nPrettyPrint\nValidateParsedProgram\nCreateBuiltins\n", 0), 0u);
    const std::string last = "\nFrontEndLast\n";
    ASSERT_GE(out.str().size(), last.size());
    EXPECT_EQ(out.str().substr(out.str().size() - last.size()), last);
}

TEST_F(FrontEndTest, ExcludedPassesDoNotRun) {
    options.excludeFrontendPasses = true;
    options.frontendPassesToExclude = {cstring("FrontEndDump")};
    std::vector<std::string> seen;
    FrontEnd frontEnd;
    frontEnd.addDebugHook(
        [&](const char*, unsigned, const char* pass, const Node*) { seen.emplace_back(pass); });
    frontEnd.run(options, program());
    EXPECT_EQ(std::count(seen.begin(), seen.end(), "FrontEndDump"), 0);
    // Seeing the final pass once shows that the run went through to its end, so the zero above is
    // not due to an early stop.
    EXPECT_EQ(std::count(seen.begin(), seen.end(), "FrontEndLast"), 1);
}

TEST_F(FrontEndTest, RepeatedSwitchLabels) {
    auto label = [](const char* n) { return new PathExpression(ID(n)); };
    auto sw = [&](std::vector<const Expression*> labels) {
        Vector<SwitchCase> cases;
        for (const auto* l : labels) cases.push_back(new SwitchCase(l, new BlockStatement({})));
        return new SwitchStatement(label("s"), cases);
    };
    // An error is due for each label that repeats an earlier one: `a, b, a` gives 1, and three
    // defaults give 2, since the first is allowed.
    struct Case {
        std::vector<const Expression*> labels;
        unsigned errors;
        const char* text;
    } cases[] = {
        {{label("a"), label("b"), label("a")}, 1, "duplicate case label"},
        {{new DefaultExpression(), new DefaultExpression(), new DefaultExpression()}, 2,
         "multiple 'default' labels"},
        {{label("a"), label("b"), new DefaultExpression()}, 0, ""},
    };
    // The labels name nothing: the passes that look names up stay out; the
    // parsed-program check rejects a misplaced default first and stops the
    // list, so it stays out too. The inliners type the program: no inlining.
    options.optimizationLevel = 0;
    options.excludeFrontendPasses = true;
    options.frontendPassesToExclude = {
        cstring("ConstantFolding"),   cstring("Deprecated"),       cstring("ValidateParsedProgram"),
        cstring("P4::TypeInference"), cstring("BindTypeVariables"), cstring("CheckCoreMethods"),
        cstring("StaticAssert"),      cstring("TableKeyNames"),     cstring("ValidateMatchAnnotations"),
        cstring("P4::SwitchAddDefault"), cstring("RemoveAllUnusedDeclarations"),
        cstring("WarnAboutUnusedDeclarations"), cstring("UniqueParameters"),
        cstring("P4::ClearTypeMap"), cstring("EvaluatorPass"), cstring("CheckShadowing"),
        cstring("ResetHeaders"), cstring("SimplifySwitch"), cstring("RemoveRedundantParsers"),
        cstring("SimplifyDefUse"), cstring("P4::PassRepeated"), cstring("RemoveDontcareArgs"),
        cstring("P4::DefaultValues"), cstring("StructInitializers"), cstring("SideEffectOrdering"),
        cstring("SpecializeAll"), cstring("SetHeaders")};
    for (const auto& c : cases) {
        // Each case gets its own context, so its error count starts at zero and does not include
        // the errors of the case before. The captured text is emptied for the same reason.
        BaseCompileContext local;
        AutoCompileContext localGuard(&local);
        captured.str("");
        FrontEnd().run(options, program(sw(c.labels)));
        EXPECT_EQ(local.errorReporter().getErrorCount(), c.errors);
        // An empty text is found in any string, so for the case without errors the count above is
        // what decides.
        EXPECT_NE(captured.str().find(c.text), std::string::npos) << captured.str();
    }
}

}  // namespace
}  // namespace P4
