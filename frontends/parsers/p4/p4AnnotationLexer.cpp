#include "frontends/parsers/p4/p4AnnotationLexer.h"

#include <cctype>

#include "frontends/parsers/parserDriver.h"

namespace P4 {

namespace {

/// The base prefix at `p` ("0x", "0d", "0o", "0b", either case), as a base.
unsigned basePrefix(const char *p) {
    if (p[0] != '0') return 0;
    return UnparsedConstant::prefixBase(p[1]);
}

}  // namespace

UnparsedConstant unparsedConstant(const IR::AnnotationToken *token) {
    if (token->constInfo != nullptr) return *token->constInfo;
    const char *text = token->text.c_str();
    if (text == nullptr) return UnparsedConstant(token->text, 0, 10, false);
    const char *p = text;
    while (std::isdigit(static_cast<unsigned char>(*p))) ++p;
    bool hasWidth = p != text && (*p == 'w' || *p == 's');
    const char *digits = hasWidth ? p + 1 : text;
    unsigned base = basePrefix(digits);
    if (base == 0) return UnparsedConstant(token->text, 0, 10, hasWidth);
    return UnparsedConstant(token->text, 2, base, hasWidth);
}

P4Parser::symbol_type P4AnnotationLexer::yylex(P4ParserDriver &driver) {
    using token = P4Parser::token;
    if (startTokenPending) {
        startTokenPending = false;
        return P4Parser::symbol_type(fragmentType, annotationPosition);
    }
    if (nextToken == bodyTokens.end()) return P4Parser::make_END_ANNOTATION(annotationPosition);

    const IR::AnnotationToken *current = *nextToken++;
    const Util::SourceInfo &position = current->srcInfo;
    int code = current->token_type;
    switch (code) {
        case token::TOK_IDENTIFIER:
            driver.onReadIdentifier(current->text);
            return P4Parser::make_IDENTIFIER(current->text, position);
        case token::TOK_TYPE_IDENTIFIER:
            return P4Parser::make_TYPE_IDENTIFIER(current->text, position);
        case token::TOK_STRING_LITERAL:
            return P4Parser::make_STRING_LITERAL(current->text, position);
        case token::TOK_INTEGER: {
            // A token not made by the grammar (read from a file) may hold
            // any text: what is no literal is no integer.
            UnparsedConstant literal = unparsedConstant(current);
            if (!literal.isLexerLiteral()) return P4Parser::make_YYUNDEF(position);
            return P4Parser::make_INTEGER(literal, position);
        }
        default:
            break;
    }
    if (code <= 0) return P4Parser::make_YYEOF(position);
    if (code >= token::TOK_UNEXPECTED_TOKEN && code <= token::TOK_VOID)
        return P4Parser::symbol_type(code, Token(code, current->text), position);
    // The other codes carry no value; an unknown one is an invalid token.
    if (code > token::TOK_THEN || code == token::TOK_YYerror)
        return P4Parser::make_YYUNDEF(position);
    return P4Parser::symbol_type(code, position);
}

}  // namespace P4
