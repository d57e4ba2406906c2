/*
 * Drives a text builder through short call sequences and compares the complete string it has
 * gathered. Besides the text, the builder carries an indent level, a flag telling whether the last
 * character was blank, and a pending request to drop a semicolon. Each test starts from a fresh
 * builder, so these states begin at their defaults.
 */
#include "lib/sourceCodeBuilder.h"

#include <gtest/gtest.h>

#include "lib/exceptions.h"

namespace P4::Util {
namespace {

// A space is dropped after a blank, a line feed or written indentation, so callers may ask for one
// freely.
TEST(SourceCodeBuilder, SpaceOnlyAfterNonBlank) {
    SourceCodeBuilder b;
    b.append("x");
    b.space();
    b.space();
    b.append("y ");
    b.space();
    b.newline();
    b.space();
    EXPECT_EQ(b.toString(), "x y \n");

    SourceCodeBuilder indented;
    indented.increaseIndent();
    indented.append("a");
    indented.emitIndent();
    indented.space();
    EXPECT_EQ(indented.toString(), "a    ");
}

// At level zero nothing is written, so the flag must still describe the "x"; otherwise the space
// would be lost.
TEST(SourceCodeBuilder, IndentAtZeroKeepsFlag) {
    SourceCodeBuilder b;
    b.append("x");
    b.emitIndent();
    EXPECT_FALSE(b.lastIsSpace());
    b.space();
    EXPECT_EQ(b.toString(), "x ");
}

TEST(SourceCodeBuilder, Blocks) {
    SourceCodeBuilder b;
    b.blockStart();
    b.blockEnd(true);
    EXPECT_EQ(b.toString(), "{\n}\n");

    SourceCodeBuilder nested;
    nested.append("a");
    nested.space();
    nested.blockStart();
    nested.emitIndent();
    nested.append("b");
    // The statement end supplies both the semicolon and the line feed, and blockEnd then writes
    // its brace one level further out.
    nested.endOfStatement(true);
    nested.blockEnd(false);
    EXPECT_EQ(nested.toString(), "a {\n    b;\n}");
}

TEST(SourceCodeBuilder, Failures) {
    SourceCodeBuilder b;
    // No block is open, so closing one would take the level below zero.
    EXPECT_THROW(b.blockEnd(false), CompilerBug);
    try {
        SourceCodeBuilder c;
        c.decreaseIndent();
        FAIL();
    } catch (const CompilerBug& e) {
        EXPECT_NE(std::string(e.what()).find("Negative indent"), std::string::npos);
    }
    SourceCodeBuilder c;
    try {
        c.append(static_cast<const char*>(nullptr));
        FAIL();
    } catch (const CompilerBug& e) {
        EXPECT_NE(std::string(e.what()).find("Null argument to append"), std::string::npos);
    }
    EXPECT_EQ(c.toString(), "");
}

TEST(SourceCodeBuilder, EmptyAppendChangesNothing) {
    SourceCodeBuilder b;
    b.append(" ");
    b.append("");
    b.append(std::string());
    EXPECT_TRUE(b.lastIsSpace());
    EXPECT_EQ(b.toString(), " ");
}

TEST(SourceCodeBuilder, SkipSemicolonIsOneShot) {
    SourceCodeBuilder b;
    b.skipNextSemicolon();
    // The request suppresses the semicolon but not the line feed, and is used up here.
    b.endOfStatement(true);
    b.endOfStatement(false);
    EXPECT_EQ(b.toString(), "\n;");
}

TEST(SourceCodeBuilder, Format) {
    SourceCodeBuilder b;
    b.appendFormat("varbit<%d>", 16);
    EXPECT_FALSE(b.lastIsSpace());
    b.append('\t');
    EXPECT_TRUE(b.lastIsSpace());
    EXPECT_EQ(b.toString(), "varbit<16>\t");
}

}  // namespace
}  // namespace P4::Util
