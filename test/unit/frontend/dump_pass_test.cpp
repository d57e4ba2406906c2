/*
 * Checks the debug hook that writes the program to a file after each pass whose name matches a
 * pattern. The fixture pushes a compile context and points the options at a scratch folder. Each
 * test sets the patterns, asks for the hook, calls it with a manager name, a sequence number, a
 * pass name and a node, and then looks at the folder or the reported error.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "frontends/common/compiler_options.h"
#include "frontends/p4/toP4/toP4.h"
#include "ir/ir.h"
#include "lib/compile_context.h"
#include "lib/log.h"
#include "scratch_dir.h"

namespace P4 {
namespace {

class DumpPassTest : public ::testing::Test {
 protected:
    BaseCompileContext context;
    // Declared after context, so it is destroyed first and the context is popped while it still
    // exists.
    AutoCompileContext guard{&context};
    CompilerOptions options{"test"};
    ::P4::Test::ScratchDir scratch;
    // A reference into scratch, which therefore has to be declared above it.
    const std::filesystem::path& dir = scratch.path;
    const IR::Node* tree = new IR::P4Program(
        IR::Vector<IR::Node>({new IR::Type_Typedef("T", IR::Type_Bits::get(8))}));

    void SetUp() override {
        options.dumpFolder = dir;
        options.inputFile = "src/prog.p4";
    }
    // Directory order is unspecified, so the names are sorted; the zero-padded counter then puts
    // them in the order written.
    std::vector<std::string> files() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    static std::string read(const std::filesystem::path& file) { return ::P4::Test::ScratchDir::read(file); }
};

TEST_F(DumpPassTest, MatchingPassesAreNumberedInOrder) {
    options.dumpPassPatterns = {cstring("typeinference")};
    // One hook serves all three calls because the counter runs across them. "Other" does not match
    // and uses no number, so the MidEnd file is 0002. Matching ignores case, and "P4::" is dropped
    // from the file name.
    auto hook = options.getDebugHook();
    hook("FrontEnd", 12, "P4::TypeInference", tree);
    hook("FrontEnd", 13, "Other", tree);
    hook("MidEnd", 4, "TypeInference", tree);
    EXPECT_EQ(files(), std::vector<std::string>({"prog-0001-FrontEnd_12_TypeInference.p4",
                                                 "prog-0002-MidEnd_4_TypeInference.p4"}));
    EXPECT_EQ(read(dir / "prog-0001-FrontEnd_12_TypeInference.p4"), "typedef bit<8> T;\n");
}

TEST_F(DumpPassTest, PatternsAndNames) {
    // Two matching patterns write one file; an empty piece matches all.
    options.dumpPassPatterns = {cstring("Last"), cstring("frontendlast"), cstring("")};
    // Input "-" has no usable file name, so the prefix becomes "tmp".
    options.inputFile = "-";
    auto hook = options.getDebugHook();
    hook("FrontEnd", 3, "FrontEndLast", tree);
    // A null manager name leaves that part of the file name empty, and a null node yields a fixed
    // message instead of a program.
    hook(nullptr, 0, "X", nullptr);
    EXPECT_EQ(files(),
              std::vector<std::string>({"tmp-0001-FrontEnd_3_FrontEndLast.p4", "tmp-0002-_0_X.p4"}));
    EXPECT_EQ(read(dir / "tmp-0002-_0_X.p4"), "No P4 program returned by the pass\n");
}

TEST_F(DumpPassTest, NoPatternsWriteNothing) {
    // An empty list matches nothing, unlike a list holding an empty pattern.
    options.getDebugHook()("FrontEnd", 0, "PrettyPrint", tree);
    EXPECT_TRUE(files().empty());
}

TEST_F(DumpPassTest, OmittedIncludeLinesReachThePrinter) {
    options.dumpPassPatterns = {cstring("x")};
    options.omitIncludeLines = true;
    options.getDebugHook()("M", 0, "X", tree);
    EXPECT_EQ(files().size(), 1u);
}

TEST_F(DumpPassTest, MalformedPatternThrows) {
    options.dumpPassPatterns = {cstring("(")};
    try {
        // Building and calling the hook both sit inside the try, so either may throw.
        options.getDebugHook()("FrontEnd", 0, "X", tree);
        FAIL();
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find("--top4: invalid pattern \"(\""), std::string::npos);
    }
}

TEST_F(DumpPassTest, MissingFolderIsAnError) {
    options.dumpPassPatterns = {cstring("X")};
    options.dumpFolder = dir / "missing";
    std::stringstream captured;
    auto* saved = std::cerr.rdbuf(captured.rdbuf());
    options.getDebugHook()("M", 0, "X", tree);
    // Restored before the checks, so that their own output is not swallowed.
    std::cerr.rdbuf(saved);
    // A file that cannot be opened is reported through the context rather than thrown.
    EXPECT_EQ(context.errorReporter().getErrorCount(), 1u);
    EXPECT_NE(captured.str().find("Error writing output to file"), std::string::npos);
}

}  // namespace
}  // namespace P4
