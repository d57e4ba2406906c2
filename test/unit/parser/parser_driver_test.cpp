/*
 * Feeds small P4 programs to P4ParserDriver from strings, streams and temporary files, and checks
 * the tree, the source positions and the messages that come back. A test opens its Diagnostics
 * before it parses, so that messages from the parse can be counted and searched afterwards.
 * Declarations are then fetched by name with topLevel and their positions compared as text. The
 * death test stands apart: it expects the process itself to end.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <streambuf>
#include <string>

#include "frontends/common/parser_options.h"
#include "frontends/common/qzm_context.h"
#include "test/unit/parser/parse_helpers.h"

namespace P4::Test {
namespace {

// Supplies the default constructor that lets the context in DisabledAnnotationsAreDropped be
// created without arguments.
class TestOptions : public ParserOptions {
 public:
    TestOptions() : ParserOptions("test") {}
};

// Yields text such as "p.p4(7)"; the node is dereferenced, so it must not be null.
std::string positionOf(const IR::Node *node) { return node->srcInfo.toPositionString().c_str(); }

TEST(ParserDriver, EmptyAndSemicolonOnlyPrograms) {
    Diagnostics diagnostics;
    // A text without declarations is a valid program: the result is an empty object list, not the
    // null that stands for failure.
    for (const char *text : {"", ";;;\n;"}) {
        const auto *program = parseText(text);
        ASSERT_NE(program, nullptr) << text;
        EXPECT_TRUE(program->objects.empty());
    }
    EXPECT_EQ(diagnostics.errors(), 0u);
}

TEST(ParserDriver, LineNumbersWithoutMarkers) {
    Diagnostics diagnostics;
    // The include line and the five blank lines after it count as six lines, which puts c7 on the
    // seventh.
    const auto *program = parseText("#include <core.p4>\n\n\n\n\n\nconst int c7 = 0;\n", "p.p4");
    ASSERT_NE(program, nullptr);
    EXPECT_EQ(positionOf(topLevel<IR::Declaration_Constant>(program, "c7")), "p.p4(7)");
    const auto *first = parseText("const int c1 = 0;", "p.p4");
    EXPECT_EQ(positionOf(topLevel<IR::Declaration_Constant>(first, "c1")), "p.p4(1)");
}

TEST(ParserDriver, LineNumbersFromMarkers) {
    Diagnostics diagnostics;
    const auto *program = parseText(
        "# 1 \"main.p4\"\n"
        "\n\n\n"
        "#line 12 \"lib.p4\"\n"
        "const int c6 = 0;\n"
        "\n\n"
        "const int c9 = 0;\n"
        "  # 40 \"ignored.p4\"\n"
        "#pragma once\n"
        "const int c12 = 0;\n");
    ASSERT_NE(program, nullptr);
    EXPECT_EQ(positionOf(topLevel<IR::Declaration_Constant>(program, "c6")), "lib.p4(12)");
    EXPECT_EQ(positionOf(topLevel<IR::Declaration_Constant>(program, "c9")), "lib.p4(15)");
    EXPECT_EQ(positionOf(topLevel<IR::Declaration_Constant>(program, "c12")), "lib.p4(18)");
}

TEST(ParserDriver, ProgramSourcesKeepTheWholeText) {
    Diagnostics diagnostics;
    std::string text = "// one\nconst int c = 0; /* two\n */\n";
    std::istringstream in(text);
    auto [program, sources] = P4ParserDriver::parseProgramSources(in, "s.p4");
    ASSERT_NE(program, nullptr);
    ASSERT_NE(sources, nullptr);
    EXPECT_EQ(sources->getAllComments().size(), 2u);
    // Lines are counted from 1 and keep their newline; the last one here is the tail of the block
    // comment.
    EXPECT_EQ(std::string(sources->getLine(1)), "// one\n");
    EXPECT_EQ(std::string(sources->getLine(3)), " */\n");

    // The input stops after a keyword. A failed parse gives up the sources along with the program.
    std::istringstream bad("const");
    auto failed = P4ParserDriver::parseProgramSources(bad, "s.p4");
    EXPECT_EQ(failed.first, nullptr);
    EXPECT_EQ(failed.second, nullptr);
}

TEST(ParserDriver, StdioFileStaysOpen) {
    Diagnostics diagnostics;
    FILE *file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    std::fputs("const int c = 0;\n", file);
    std::rewind(file);
    const auto *program = P4ParserDriver::parse(file, "f.p4");
    ASSERT_NE(program, nullptr);
    EXPECT_EQ(program->objects.size(), 1u);
    // Seeking succeeds only on an open stream, so the caller still owns the file after the parse
    // and has to close it.
    EXPECT_EQ(std::fseek(file, 0, SEEK_SET), 0);  // still open
    std::fclose(file);
}

TEST(ParserDriver, ErrorDeclarationsMerge) {
    Diagnostics diagnostics;
    const auto *program = parseText("error { X, Y }\nconst int c = 0;\nerror { Y, Z }\n");
    ASSERT_NE(program, nullptr);
    // The second error block is folded into the first, which leaves two objects instead of three.
    ASSERT_EQ(program->objects.size(), 2u);
    const auto *merged = program->objects.front()->to<IR::Type_Error>();
    ASSERT_NE(merged, nullptr);
    std::string names;
    for (const auto *member : merged->members) names += member->name.name.c_str();
    // The repeated Y is reported but still kept in the member list.
    EXPECT_EQ(names, "XYYZ");
    EXPECT_EQ(diagnostics.errors(), 1u);
    EXPECT_TRUE(diagnostics.says("Duplicates declaration"));
}

TEST(ParserDriver, OnlyTheFirstSyntaxErrorIsReported) {
    Diagnostics diagnostics;
    // The third line holds the same mistake as the second, yet the count stays at one because
    // parsing stops at the first.
    EXPECT_EQ(parseText("const bit<8> a = 1;\nconst = ;\nconst = ;\n", "e.p4"), nullptr);
    EXPECT_EQ(diagnostics.errors(), 1u);
    EXPECT_TRUE(diagnostics.says("e.p4(2):syntax error, unexpected =")) << diagnostics.text();
}

/// A stream whose reads fail.
class FailingBuffer : public std::streambuf {
 protected:
    // The istream around this buffer catches the exception during a read and sets badbit, so the
    // lexer meets a failed read.
    int_type underflow() override { throw std::ios_base::failure("read failed"); }
};

TEST(ParserDriverDeathTest, LexerEngineFailureEndsTheRun) {
    FailingBuffer buffer;
    std::istream in(&buffer);
    // The statement runs in a child process, so its exit leaves the test program running; the
    // pattern is matched against stderr.
    EXPECT_EXIT(P4ParserDriver::parse(in, "bad.p4"), ::testing::ExitedWithCode(2),
                "^input in flex scanner failed\n$");
}

TEST(ParserDriver, DebugTraces) {
    Diagnostics diagnostics;
    ::setenv("YYDEBUG", "1", 1);
    parseText("struct S { }");
    ::unsetenv("YYDEBUG");
    std::string trace = diagnostics.text();
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    EXPECT_EQ(trace.rfind("Starting parse\nEntering state 0\nStack now 0\nReading a token\n", 0), 0u)
        << trace;
    EXPECT_NE(trace.find("Shifting token STRUCT"), std::string::npos);

    Diagnostics quiet;
    ::setenv("YYDEBUG", "0x", 1);
    // With the value "0x" no trace appears, so setting the variable is not enough to turn tracing
    // on.
    parseText("struct S { }");
    ::unsetenv("YYDEBUG");
    EXPECT_EQ(quiet.text(), "");
}

TEST(ParserDriver, DisabledAnnotationsAreDropped) {
    Diagnostics diagnostics;
    QZMContextWithOptions<TestOptions> context;
    AutoCompileContext guard(&context);
    // The name has to be in the options before the parse, which is when the annotations are
    // dropped.
    context.options().ignoredAnnotationNames.insert(cstring("skipped"));
    const auto *program = parseText("@skipped @kept @skipped(1) const int c = 0;");
    ASSERT_NE(program, nullptr);
    const auto &annotations = topLevel<IR::Declaration_Constant>(program, "c")->annotations;
    ASSERT_EQ(annotations.size(), 1u);
    EXPECT_EQ(annotations.front()->name.name, "kept");
    // Both uses of @skipped give a warning, with and without arguments; they are counted in this
    // context.
    EXPECT_EQ(context.errorReporter().getWarningCount(), 2u);
    EXPECT_TRUE(diagnostics.says("skipped is ignored because it was explicitly disabled"));
}

}  // namespace
}  // namespace P4::Test
