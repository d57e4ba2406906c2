/*
 * Pins the exact text of the exceptions for compiler bugs, unimplemented cases and compilation
 * errors, raised through macros or built directly. Most expected texts start with heading(), which
 * repeats file and line of the throwing statement. The fixture supplies mapped input, so that
 * nodes and ranges add positions and quoted source to the message.
 */
#include "lib/exceptions.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "lib/source_file.h"
#include "test/unit/lib/fake_node.h"

namespace P4::Util {
namespace {

using Test::FakeNode;

std::string banner(const char *colour, const char *text) {
    // Colour codes are expected only when standard error is not redirected, so the tests hold both
    // in a terminal and under a capturing runner.
    if (is_cerr_redirected()) return text;
    return std::string(colour) + text + ANSI_CLR;
}

std::string heading(int line, const char *colour = ANSI_RED, const char *text = "Compiler Bug") {
    return "In file: " + std::string(__FILE__) + ":" + std::to_string(line) + "\n" +
           banner(colour, text) + ": ";
}

/// Two lines of input mapped to prog.p4 lines 1 and 2.
class PositionedArgs : public ::testing::Test {
 protected:
    InputSources *sources = new InputSources;
    void SetUp() override {
        sources->appendText("# 1 \"prog.p4\"");
        sources->mapLine("prog.p4", 1);
        sources->appendText("\nbit<8> a;\nbit<4> b;\n");
    }
    SourceInfo line(unsigned l) {
        return SourceInfo(sources, SourcePosition(l, 7), SourcePosition(l, 8));
    }
};

TEST(CompilerBug, BannerAndLocation) {
    // The macro records its own line, two below this one; a line inserted between them breaks the
    // expected heading.
    int line = __LINE__ + 2;
    try {
        INTERNAL_BUG("Unhandled case");
    } catch (const CompilerBug &bug) {
        EXPECT_EQ(bug.what(), heading(line) + "Unhandled case\n");
        EXPECT_EQ(bug.what(), bug.what());
    }
    line = __LINE__ + 2;
    try {
        INTERNAL_UNIMPLEMENTED("%1% of %2%", "slices", 3);
    } catch (const CompilerUnimplemented &bug) {
        EXPECT_EQ(bug.what(), heading(line, ANSI_BLUE, "Unimplemented compiler support") +
                                  "slices of 3\n");
    }
    // A null file name prints as empty, and the line number still follows.
    CompilerBug noFile(12, nullptr, "x");
    EXPECT_EQ(noFile.what(), "In file: :12\n" + banner(ANSI_RED, "Compiler Bug") + ": x\n");
}

TEST(CompilerBug, CheckMacros) {
    EXPECT_NO_THROW(INTERNAL_CHECK(1 + 1 == 2, "never"));
    int line = __LINE__ + 2;
    try {
        INTERNAL_CHECK(1 + 1 == 3, "Bad sum %1%", 3);
    } catch (const CompilerBug &bug) {
        EXPECT_EQ(bug.what(), heading(line) + "Bad sum 3\n");
    }
    const int *missing = nullptr;
    line = __LINE__ + 2;
    try {
        INTERNAL_CHECK_NULL(missing);
        ADD_FAILURE() << "null not caught";
    } catch (const CompilerBug &bug) {
        // The location stands twice: in the heading and in the text.
        EXPECT_EQ(bug.what(), heading(line) + __FILE__ + ":" + std::to_string(line) +
                                  ": Null missing\n");
    }
    // The check looks at the pointer and not at the value behind it, so a pointer to 0 passes.
    int present = 0;
    EXPECT_NO_THROW(INTERNAL_CHECK_NULL(&present));
}

TEST(CompilationError, PlainText) {
    // Unlike the compiler bugs, this text has no heading; a newline is added at the end.
    CompilationError error("Number of errors exceeded set maximum of %1%", 20u);
    EXPECT_STREQ(error.what(), "Number of errors exceeded set maximum of 20\n");
}

TEST_F(PositionedArgs, NodesAndRangesAddPositionsAndFragments) {
    FakeNode a(line(2), "a"_cs), b(line(3), "b"_cs), unplaced(SourceInfo(), "u"_cs);
    const FakeNode *none = nullptr;
    const std::string heading0 = heading(0);
    struct Case {
        std::string text;
        std::string expected;  // after the heading
    };
    // Nodes print through dbprint here, hence `dbp(a)`. The first position goes in front of the
    // message, and a second one follows it with its source. A null cstring fills its placeholder
    // with `<null>`, unlike a null node.
    const Case cases[] = {
        {CompilerBug(0, __FILE__, "%1% is bad", &a).what(),
         "prog.p4(1): dbp(a) is bad\nbit<8> a;\n       ^\n"},
        {CompilerBug(0, __FILE__, "%1% and %2%", &a, b).what(),
         "prog.p4(1): dbp(a) and dbp(b)\nbit<8> a;\n       ^\nprog.p4(2)\nbit<4> b;\n       ^\n"},
        {CompilerBug(0, __FILE__, "%1% alone", &unplaced).what(), "dbp(u) alone\n"},
        {CompilerBug(0, __FILE__, "%1%: No default value for varbit types.", line(2)).what(),
         "prog.p4(1): : No default value for varbit types.\nbit<8> a;\n       ^\n"},
        // A null node takes no placeholder; the later arguments move up.
        {CompilerBug(0, __FILE__, "%1% %2%", none, &b, 7).what(),
         "prog.p4(2): dbp(b) 7\nbit<4> b;\n       ^\n"},
        {CompilerBug(0, __FILE__, "%1%", cstring()).what(), "<null>\n"},
    };
    for (const auto &c : cases) EXPECT_EQ(c.text, heading0 + c.expected);
}

TEST_F(PositionedArgs, FormatMismatchesRaiseFormatErrors) {
    FakeNode a(line(2), "a"_cs);
    const FakeNode *none = nullptr;
    // The null node is skipped, which leaves one argument for two placeholders.
    EXPECT_THROW(CompilerBug(1, "f", "%1% %2%", none, &a), boost::io::too_few_args);
    EXPECT_THROW(CompilerBug(1, "f", "%1%", 1, 2), boost::io::too_many_args);
}

TEST_F(PositionedArgs, PositionTail) {
    // With no position given yet, the range supplies it and the tail gains just the quoted source.
    auto [position, tail] = detail::getPositionTail(line(2), "", "T");
    EXPECT_EQ(position, "prog.p4(1)");
    EXPECT_EQ(tail, "Tbit<8> a;\n       ^\n");
    // A position already given is kept, so the new one moves into the tail ahead of its source.
    std::tie(position, tail) = detail::getPositionTail(line(3), "given", "T");
    EXPECT_EQ(position, "given");
    EXPECT_EQ(tail, "Tprog.p4(2)\nbit<4> b;\n       ^\n");
    // An invalid range changes neither part.
    std::tie(position, tail) = detail::getPositionTail(SourceInfo(), "given", "T");
    EXPECT_EQ(position, "given");
    EXPECT_EQ(tail, "T");
}

}  // namespace
}  // namespace P4::Util
