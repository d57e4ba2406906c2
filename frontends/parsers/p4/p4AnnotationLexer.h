#ifndef FRONTENDS_PARSERS_P4_P4ANNOTATIONLEXER_H_
#define FRONTENDS_PARSERS_P4_P4ANNOTATIONLEXER_H_

#include "frontends/parsers/p4/abstractP4Lexer.h"
#include "ir/ir.h"

namespace P4 {

/// Replays the saved tokens of an annotation body to the grammar, after a
/// start token that selects the shape to parse and before END_ANNOTATION.
/// Every token keeps its position in the program text.
class P4AnnotationLexer : public AbstractP4Lexer {
 public:
    enum Type {
        EXPRESSION_LIST = P4Parser::token::TOK_START_EXPRESSION_LIST,
        KV_LIST = P4Parser::token::TOK_START_KV_LIST,
        INTEGER_LIST = P4Parser::token::TOK_START_INTEGER_LIST,
        INTEGER_OR_STRING_LITERAL_LIST = P4Parser::token::TOK_START_INTEGER_OR_STRING_LITERAL_LIST,
        STRING_LITERAL_LIST = P4Parser::token::TOK_START_STRING_LITERAL_LIST,
        EXPRESSION = P4Parser::token::TOK_START_EXPRESSION,
        INTEGER = P4Parser::token::TOK_START_INTEGER,
        INTEGER_OR_STRING_LITERAL = P4Parser::token::TOK_START_INTEGER_OR_STRING_LITERAL,
        STRING_LITERAL = P4Parser::token::TOK_START_STRING_LITERAL,
        EXPRESSION_PAIR = P4Parser::token::TOK_START_EXPRESSION_PAIR,
        INTEGER_PAIR = P4Parser::token::TOK_START_INTEGER_PAIR,
        STRING_LITERAL_PAIR = P4Parser::token::TOK_START_STRING_LITERAL_PAIR,
        EXPRESSION_TRIPLE = P4Parser::token::TOK_START_EXPRESSION_TRIPLE,
        INTEGER_TRIPLE = P4Parser::token::TOK_START_INTEGER_TRIPLE,
        STRING_LITERAL_TRIPLE = P4Parser::token::TOK_START_STRING_LITERAL_TRIPLE,
        P4RT_TRANSLATION_ANNOTATION = P4Parser::token::TOK_START_P4RT_TRANSLATION_ANNOTATION,
    };

    P4AnnotationLexer(Type fragmentType, const Util::SourceInfo &annotationPosition,
                      const IR::Vector<IR::AnnotationToken> &bodyTokens)
        : fragmentType(fragmentType),
          bodyTokens(bodyTokens),
          nextToken(bodyTokens.begin()),
          annotationPosition(annotationPosition) {}

    P4Parser::symbol_type yylex(P4ParserDriver &driver) override;

 private:
    Type fragmentType;
    const IR::Vector<IR::AnnotationToken> &bodyTokens;
    bool startTokenPending = true;
    IR::Vector<IR::AnnotationToken>::const_iterator nextToken;
    const Util::SourceInfo &annotationPosition;
};

/// The literal of an integer token; one without its record (only possible
/// for tokens not made by the grammar) is classified from its text.
UnparsedConstant unparsedConstant(const IR::AnnotationToken *token);

}  // namespace P4

#endif  // FRONTENDS_PARSERS_P4_P4ANNOTATIONLEXER_H_
