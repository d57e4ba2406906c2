#ifndef FRONTENDS_PARSERS_P4_ABSTRACTP4LEXER_H_
#define FRONTENDS_PARSERS_P4_ABSTRACTP4LEXER_H_

#include "frontends/parsers/p4/p4parser.hpp"

namespace P4 {

class P4ParserDriver;

/// A source of tokens for the P4_16 grammar: the program lexer, or the
/// replay of a saved annotation body.
class AbstractP4Lexer {
 public:
    virtual ~AbstractP4Lexer() = default;
    virtual P4Parser::symbol_type yylex(P4ParserDriver &driver) = 0;
};

}  // namespace P4

#endif  // FRONTENDS_PARSERS_P4_ABSTRACTP4LEXER_H_
