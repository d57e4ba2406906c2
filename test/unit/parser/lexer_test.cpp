#include <gtest/gtest.h>

#include <string>

#include "frontends/parsers/p4/p4parser.hpp"
#include "test/unit/parser/parse_helpers.h"

namespace P4::Test {
namespace {

/// The tokens of an annotation body, as "name:text" separated by blanks.
std::string tokens(const IR::Vector<IR::AnnotationToken> &body) {
    std::string result;
    for (const auto *t : body) {
        auto kind = static_cast<P4Parser::symbol_kind_type>(t->token_type - 255);
        if (!result.empty()) result += ' ';
        result += P4Parser::symbol_name(kind) + ":" + t->text.c_str();
    }
    return result;
}

TEST(Lexer, TokenSequences) {
    struct {
        const char *text;
        const char *tokens;
    } cases[] = {
        {"bit<8> x = 8w5 >> 2;",
         "BIT:bit L_ANGLE_ARGS:< INTEGER:8 >:> IDENTIFIER:x =:= INTEGER:8w5 R_ANGLE_SHIFT:> >:> "
         "INTEGER:2 ;:;"},
        {"bit/* c */<8>", "BIT:bit L_ANGLE_ARGS:< INTEGER:8 >:>"},
        {"a>=b>>c", "IDENTIFIER:a >=:>= IDENTIFIER:b R_ANGLE_SHIFT:> >:> IDENTIFIER:c"},
        {">>>", "R_ANGLE_SHIFT:> R_ANGLE_SHIFT:> >:>"},
        {"&&&&", "&&&:&&& &:&"},
        {"a<b", "IDENTIFIER:a <:< IDENTIFIER:b"},
        {"{ # }", "{:{ UNEXPECTED_TOKEN:# }:}"},
        {"x\vy\fz\r", "IDENTIFIER:x UNEXPECTED_TOKEN:\v IDENTIFIER:y UNEXPECTED_TOKEN:\f IDENTIFIER:z"},
        {"bits header_unions __ _x _", "IDENTIFIER:bits IDENTIFIER:header_unions IDENTIFIER:__ "
                                       "IDENTIFIER:_x _:_"},
        {"\"a\\\"b\\\\c\"", "STRING_LITERAL:a\\\"b\\\\c"},
        {"1.5", "INTEGER:1 .:. INTEGER:5"},
        {"value_set<tuple<list<varbit<int<", "VALUESET:value_set L_ANGLE_ARGS:< TUPLE:tuple "
                                            "L_ANGLE_ARGS:< LIST:list L_ANGLE_ARGS:< "
                                            "VARBIT:varbit L_ANGLE_ARGS:< INT:int L_ANGLE_ARGS:<"},
        {"@ pragma", "@:@ IDENTIFIER:pragma"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        Diagnostics diagnostics;
        const auto *program = parseText(std::string("@a(") + c.text + ")\nconst int c = 0;");
        ASSERT_NE(program, nullptr) << diagnostics.text();
        EXPECT_EQ(tokens(bodyOf(program, "c")), c.tokens);
    }
}

TEST(Lexer, PragmaLines) {
    struct {
        const char *text;
        const char *tokens;
    } cases[] = {
        {"@pragma foo bar\nconst int c = 0;", "IDENTIFIER:bar"},
        {"@pragma foo a /* one */ b\nconst int c = 0;", "IDENTIFIER:a IDENTIFIER:b"},
        {"@pragma foo a /* two\n lines */ const int c = 0;", "IDENTIFIER:a"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        Diagnostics diagnostics;
        const auto *program = parseText(c.text);
        ASSERT_NE(program, nullptr) << diagnostics.text();
        const auto *annotation =
            topLevel<IR::Declaration_Constant>(program, "c")->annotations.front();
        EXPECT_EQ(annotation->name.name, "foo");
        EXPECT_EQ(tokens(annotation->getUnparsed()), c.tokens);
    }
}

TEST(Lexer, StringLiteralIsPlacedAtItsClosingQuote) {
    Diagnostics diagnostics;
    const auto *program = parseText("const string s = \"ab\ncd\";");
    ASSERT_NE(program, nullptr) << diagnostics.text();
    const auto *literal =
        topLevel<IR::Declaration_Constant>(program, "s")->initializer->to<IR::StringLiteral>();
    ASSERT_NE(literal, nullptr);
    EXPECT_EQ(literal->value, "ab\ncd");
    EXPECT_EQ(literal->srcInfo.getStart().getLineNumber(), 2u);
    EXPECT_EQ(literal->srcInfo.getStart().getColumnNumber(), 2u);
}

TEST(Lexer, TokenCodes) {
    // The codes are fixed: kind + 255, from START_PROGRAM on.
    EXPECT_EQ(P4Parser::token::TOK_START_PROGRAM, 258);
    EXPECT_EQ(P4Parser::token::TOK_START_P4RT_TRANSLATION_ANNOTATION, 274);
    EXPECT_EQ(P4Parser::token::TOK_IDENTIFIER, 382);
    EXPECT_EQ(P4Parser::token::TOK_INTEGER, 385);
    EXPECT_EQ(P4Parser::token::TOK_THEN, 387);
}

}  // namespace
}  // namespace P4::Test
