#include <gtest/gtest.h>

#include <string>

#include "test/unit/parser/parse_helpers.h"

namespace P4::Test {
namespace {

/// A program whose constant `c` carries one annotation with `body`.
const IR::Annotation *annotationWith(const std::string &body) {
    const auto *program = parseText("@a(" + body + ")\nconst int c = 0;");
    if (program == nullptr) return nullptr;
    return topLevel<IR::Declaration_Constant>(program, "c")->annotations.front();
}

/// The debug text of a result; a list as its elements' texts.
std::string text(const IR::Node *result) {
    const auto *list = result->to<IR::Vector<IR::Expression>>();
    if (list == nullptr) return result->toString().c_str();
    std::string joined;
    for (const auto *e : *list) joined += (joined.empty() ? "" : ", ") + std::string(e->toString().c_str());
    return joined;
}

using Parser = const IR::Node *(*)(const Util::SourceInfo &, const P4ParserDriver::Body &);

template <typename T, const T *(*F)(const Util::SourceInfo &, const P4ParserDriver::Body &)>
const IR::Node *as_node(const Util::SourceInfo &s, const P4ParserDriver::Body &b) {
    return F(s, b);
}

TEST(AnnotationParsing, Shapes) {
    struct {
        const char *name;
        Parser parse;
        const char *body;
        const char *printed;  // the result's debug print, or null for no result
        const char *error;    // part of the syntax error, or null
    } cases[] = {
        {"expressionList", as_node<IR::Vector<IR::Expression>, P4ParserDriver::parseExpressionList>,
         "a + 1, b", "a + 1, b", nullptr},
        {"kvList", as_node<IR::IndexedVector<IR::NamedExpression>, P4ParserDriver::parseKvList>,
         "k = 1, j = x", nullptr, nullptr},
        {"kvList bad", as_node<IR::IndexedVector<IR::NamedExpression>, P4ParserDriver::parseKvList>,
         "a b", nullptr, "syntax error, unexpected IDENTIFIER, expecting ="},
        {"constantList", as_node<IR::Vector<IR::Expression>, P4ParserDriver::parseConstantList>,
         "1, 2, 3", "1, 2, 3", nullptr},
        {"constantOrStringLiteralList",
         as_node<IR::Vector<IR::Expression>, P4ParserDriver::parseConstantOrStringLiteralList>,
         "1, \"s\"", nullptr, nullptr},
        {"stringLiteralList",
         as_node<IR::Vector<IR::Expression>, P4ParserDriver::parseStringLiteralList>,
         "\"a\", \"b\"", nullptr, nullptr},
        {"expression", as_node<IR::Expression, P4ParserDriver::parseExpression>, "a ? b : c",
         nullptr, nullptr},
        {"expression empty", as_node<IR::Expression, P4ParserDriver::parseExpression>, "",
         nullptr, "syntax error, unexpected END_ANNOTATION"},
        {"expression identifier", as_node<IR::Expression, P4ParserDriver::parseExpression>,
         "(a b)", nullptr, "syntax error, unexpected IDENTIFIER \"b\""},
        {"constant", as_node<IR::Constant, P4ParserDriver::parseConstant>, "8w5", "8w5", nullptr},
        {"constant string", as_node<IR::Constant, P4ParserDriver::parseConstant>, "\"s\"",
         nullptr, "syntax error, unexpected STRING_LITERAL, expecting INTEGER"},
        {"constantOrStringLiteral",
         as_node<IR::Expression, P4ParserDriver::parseConstantOrStringLiteral>, "\"s\"", nullptr,
         nullptr},
        {"stringLiteral", as_node<IR::StringLiteral, P4ParserDriver::parseStringLiteral>,
         "\"a\"", nullptr, nullptr},
        {"stringLiteral two", as_node<IR::StringLiteral, P4ParserDriver::parseStringLiteral>,
         "\"a\" \"b\"", nullptr,
         "syntax error, unexpected STRING_LITERAL, expecting END_ANNOTATION"},
        {"expressionPair", as_node<IR::Vector<IR::Expression>, P4ParserDriver::parseExpressionPair>,
         "a, b + 1", nullptr, nullptr},
        {"constantPair", as_node<IR::Vector<IR::Expression>, P4ParserDriver::parseConstantPair>,
         "1 2", nullptr, "syntax error, unexpected INTEGER, expecting \",\""},
        {"stringLiteralPair",
         as_node<IR::Vector<IR::Expression>, P4ParserDriver::parseStringLiteralPair>,
         "\"a\", \"b\"", nullptr, nullptr},
        {"expressionTriple",
         as_node<IR::Vector<IR::Expression>, P4ParserDriver::parseExpressionTriple>,
         "a, b, c", nullptr, nullptr},
        {"constantTriple", as_node<IR::Vector<IR::Expression>, P4ParserDriver::parseConstantTriple>,
         "1, 2, 3", nullptr, nullptr},
        {"stringLiteralTriple",
         as_node<IR::Vector<IR::Expression>, P4ParserDriver::parseStringLiteralTriple>,
         "\"a\", \"b\", \"c\"", nullptr, nullptr},
        {"p4rt string",
         as_node<IR::Vector<IR::Expression>, P4ParserDriver::parseP4rtTranslationAnnotation>,
         "\"uri\", string", nullptr, nullptr},
        {"p4rt bits",
         as_node<IR::Vector<IR::Expression>, P4ParserDriver::parseP4rtTranslationAnnotation>,
         "\"uri\", bit<16>", nullptr, nullptr},
        {"p4rt width",
         as_node<IR::Vector<IR::Expression>, P4ParserDriver::parseP4rtTranslationAnnotation>,
         "\"uri\", 16", nullptr, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Diagnostics diagnostics;
        const auto *annotation = annotationWith(c.body);
        ASSERT_NE(annotation, nullptr) << diagnostics.text();
        const auto &body = annotation->getUnparsed();
        const IR::Node *result = c.parse(annotation->srcInfo, body);
        if (c.error != nullptr) {
            EXPECT_EQ(result, nullptr);
            EXPECT_EQ(diagnostics.errors(), 1u);
            EXPECT_TRUE(diagnostics.says(c.error)) << diagnostics.text();
            continue;
        }
        ASSERT_NE(result, nullptr) << diagnostics.text();
        EXPECT_EQ(diagnostics.errors(), 0u) << diagnostics.text();
        if (c.printed != nullptr) {
            EXPECT_EQ(text(result), c.printed);
        }
        // Re-parsing does not change the body: a second parse gives a new result.
        EXPECT_NE(c.parse(annotation->srcInfo, body), result);
    }
}

TEST(AnnotationParsing, ResultsKeepProgramPositions) {
    Diagnostics diagnostics;
    const auto *annotation = annotationWith("8w5");
    ASSERT_NE(annotation, nullptr);
    const auto *constant =
        P4ParserDriver::parseConstant(annotation->srcInfo, annotation->getUnparsed());
    ASSERT_NE(constant, nullptr);
    const auto *bits = constant->type->to<IR::Type_Bits>();
    ASSERT_NE(bits, nullptr);
    EXPECT_EQ(bits->width_bits(), 8);
    EXPECT_EQ(constant->value, 5);
    EXPECT_EQ(std::string(constant->srcInfo.toPositionString().c_str()), "t.p4(1)");

    // A body over two lines reports the line of the offending token.
    const auto *program = parseText("@a(x,\n  y z)\nconst int c = 0;");
    const auto &body = bodyOf(program, "c");
    EXPECT_EQ(P4ParserDriver::parseExpressionList(program->srcInfo, body), nullptr);
    EXPECT_TRUE(diagnostics.says("t.p4(2):syntax error")) << diagnostics.text();
}

TEST(AnnotationParsing, BodiesKeepTheirTokens) {
    Diagnostics diagnostics;
    const auto *annotation = annotationWith("\"a\", (b, c)");
    ASSERT_NE(annotation, nullptr);
    std::string texts;
    for (const auto *t : annotation->getUnparsed()) texts += std::string(t->text.c_str()) + "|";
    EXPECT_EQ(texts, "a|,|(|b|,|c|)|");
    EXPECT_EQ(annotationWith("..."), nullptr);
    EXPECT_TRUE(diagnostics.says("syntax error, unexpected ..."));
}

}  // namespace
}  // namespace P4::Test
