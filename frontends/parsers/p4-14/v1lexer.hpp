#ifndef FRONTENDS_PARSERS_P4_14_V1LEXER_HPP_
#define FRONTENDS_PARSERS_P4_14_V1LEXER_HPP_

#include <istream>
#include <stdexcept>
#include <string>

// The scanner engine flex generates, under the name v1FlexLexer (the
// generated scanner has declared it already).
#ifndef V1_SCANNER_ENGINE_DECLARED
#define V1_SCANNER_ENGINE_DECLARED
#define yyFlexLexer v1FlexLexer
#include <FlexLexer.h>
#undef yyFlexLexer
#endif

#include "frontends/parsers/p4-14/v1parser.hpp"
#include "frontends/parsers/readAhead.h"

namespace P4::V1 {

class V1ParserDriver;

/// Thrown in place of the engine's exit on a fatal failure, so that the
/// failure becomes a diagnostic of this parse.
class V1LexerFailure : public std::runtime_error {
 public:
    explicit V1LexerFailure(const std::string &message) : std::runtime_error(message) {}
};

/// The lexer of P4_14 program text (its rules are in v1lexer.ll).
class V1Lexer : public v1FlexLexer {
 public:
    explicit V1Lexer(std::istream *in) : v1FlexLexer(in, nullptr), input(yyin) {}
    ~V1Lexer() override = default;

    V1Parser::symbol_type yylex(V1ParserDriver &driver);
    // The engine's own entry is not used.
    using v1FlexLexer::yylex;

    ReadAheadInput &readAhead() { return input; }

 protected:
    /// The engine reports a fatal condition here; it would otherwise end the
    /// process.
    void LexerError(const char *message) override;
    /// Hands the engine what has been read ahead of it.
    int LexerInput(char *buf, int maxSize) override;

 private:
    ReadAheadInput input;
    /// Where the open block comment began, for the error when it never ends.
    Util::SourceInfo commentStart;
    /// The end of the text is END as often as recovery from an unclosed
    /// body may take it in (once for each "{" and once for the program),
    /// then the end of input: recovery that drops END instead would ask
    /// for it forever.
    unsigned openBraces = 0;
    unsigned endsReturned = 0;
};

}  // namespace P4::V1

#endif  // FRONTENDS_PARSERS_P4_14_V1LEXER_HPP_
