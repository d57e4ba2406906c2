#ifndef FRONTENDS_PARSERS_P4_P4LEXER_HPP_
#define FRONTENDS_PARSERS_P4_P4LEXER_HPP_

#include <istream>
#include <stdexcept>
#include <string>

// The scanner engine flex generates, under the name p4FlexLexer.
#ifndef yyFlexLexerOnce
#define yyFlexLexer p4FlexLexer
#include <FlexLexer.h>
#undef yyFlexLexer
#endif

#include "frontends/parsers/p4/abstractP4Lexer.h"
#include "frontends/parsers/readAhead.h"

namespace P4 {

/// Thrown in place of the engine's exit on a fatal failure, so that the
/// failure becomes a diagnostic of this parse.
class LexerFailure : public std::runtime_error {
 public:
    explicit LexerFailure(const std::string &message) : std::runtime_error(message) {}
};

/// The lexer of P4_16 program text (its rules are in p4lexer.ll).
class P4Lexer : public AbstractP4Lexer, public p4FlexLexer {
 public:
    explicit P4Lexer(std::istream &in) : p4FlexLexer(&in, nullptr), input(yyin) {}
    ~P4Lexer() override = default;

    P4Parser::symbol_type yylex(P4ParserDriver &driver) override;
    // The engine's own entry is not used.
    using p4FlexLexer::yylex;

    ReadAheadInput &readAhead() { return input; }

 protected:
    /// The engine reports a fatal condition here; it would otherwise end the
    /// process.
    void LexerError(const char *message) override;
    /// Hands the engine what has been read ahead of it.
    int LexerInput(char *buf, int maxSize) override;

 private:
    bool startTokenPending = true;
    /// Of the string literal being read in pieces.
    Util::SourceInfo openingQuote;
    ReadAheadInput input;
};

}  // namespace P4

#endif  // FRONTENDS_PARSERS_P4_P4LEXER_HPP_
