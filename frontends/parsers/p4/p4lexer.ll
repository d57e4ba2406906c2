%{
// The P4_16 lexer. Every piece of text it consumes goes to the driver first
// (YY_USER_ACTION), so that the driver holds the whole input.
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "frontends/parsers/p4/p4lexer.hpp"
#include "frontends/parsers/p4/symbol_table.h"
#include "frontends/parsers/parserDriver.h"
#include "lib/exceptions.h"

#undef YY_DECL
#define YY_DECL P4::P4Parser::symbol_type P4::P4Lexer::yylex(P4::P4ParserDriver &driver)
#define YY_USER_ACTION input.matched(yyleng); driver.onReadToken(yytext);
// The engine asks for as much as its buffer holds, which grows by doubling:
// a long token is then moved and rescanned a logarithmic number of times,
// not once per character.
#define YY_READ_BUF_SIZE (1 << 30)

using Parser = P4::P4Parser;
using TokenKind = P4::P4Parser::token;

namespace {

/// A keyword, operator or punctuation token: its code and text.
Parser::symbol_type makeToken(P4::P4ParserDriver &driver, int code, const char *text) {
    driver.onProgramToken();
    return Parser::symbol_type(code, P4::Token(code, P4::cstring(text)),
                               driver.getCurrentPosition());
}

/// Whether the text of a string literal runs through a line marker: the
/// preprocessor writes one where an included file ends or resumes, so the
/// opening quote had no closing one in its own file. A string may otherwise
/// span lines, also through the marker that stands for blank lines the
/// preprocessor left out (read by a rule of its own).
bool crossesLineMarker(const char *text, size_t length) {
    std::string_view rest(text, length);
    for (size_t at = rest.find('\n'); at != std::string_view::npos;
         at = rest.find('\n', at + 1)) {
        std::string_view line = rest.substr(at + 1);
        if (line.substr(0, 5) == "#line") return true;
        if (line.size() > 2 && line.substr(0, 2) == "# " && line[2] >= '0' && line[2] <= '9')
            return true;
    }
    return false;
}

/// The input is tracked as C text, which ends at a NUL byte: a string
/// literal holding one has no sound position or value.
void refuseNul(const char *text, size_t length, const P4::Util::SourceInfo &where) {
    if (std::memchr(text, '\0', length) != nullptr)
        throw Parser::syntax_error(where, "syntax error, NUL character in string literal");
}

/// A string literal that does not end in its own file: an error at its
/// opening quote.
[[noreturn]] void unterminatedString(const P4::Util::SourceInfo &openingQuote) {
    throw Parser::syntax_error(openingQuote, "syntax error, unterminated string literal");
}

/// The opening quote of the text the driver was handed last.
P4::Util::SourceInfo openingQuoteOf(const P4::P4ParserDriver &driver) {
    P4::Util::SourceInfo all = driver.getCurrentPosition();
    P4::Util::SourcePosition start = all.getStart();
    return P4::Util::SourceInfo(all.getSources(), start,
        P4::Util::SourcePosition(start.getLineNumber(), start.getColumnNumber() + 1));
}

/// The text of a string literal up to a line marker inside it, the marker
/// last: the text goes into the literal, with the blank lines the marker
/// stands for.
std::string textBeforeMarker(P4::P4ParserDriver &driver, const char *text, size_t length,
                             const P4::Util::SourceInfo &openingQuote) {
    std::string_view all(text, length);
    size_t marker = all.rfind('\n') + 1;
    unsigned lineFeeds = driver.onReadMarkerInString(all.substr(marker));
    if (lineFeeds == 0) unterminatedString(openingQuote);
    return std::string(all.substr(0, marker)) + std::string(lineFeeds - 1, '\n');
}

/// The closing quote of the text the driver was handed last, where a string
/// literal is placed.
P4::Util::SourceInfo closingQuoteOf(const P4::P4ParserDriver &driver) {
    P4::Util::SourceInfo all = driver.getCurrentPosition();
    P4::Util::SourcePosition end = all.getEnd();
    return P4::Util::SourceInfo(all.getSources(),
        P4::Util::SourcePosition(end.getLineNumber(), end.getColumnNumber() - 1), end);
}

P4::UnparsedConstant literal(const char *text, unsigned skip, unsigned base, bool hasWidth) {
    return P4::UnparsedConstant(P4::cstring(text), skip, base, hasWidth);
}

}  // namespace

// Enter the start condition the driver says to resume in.
#define RESUME() BEGIN(driver.resumeCondition)
// A fixed token that ends any type-argument context.
#define TOKEN(code) do { RESUME(); driver.angleOpensArgs = false; \
    return makeToken(driver, TokenKind::code, yytext); } while (0)
// A keyword after which "<" opens type arguments.
#define ARGS_TOKEN(code) do { RESUME(); driver.angleOpensArgs = true; \
    return makeToken(driver, TokenKind::code, yytext); } while (0)
#define INTEGER(skip, base, width) do { RESUME(); driver.angleOpensArgs = false; \
    driver.onProgramToken(); \
    return Parser::make_INTEGER(literal(yytext, skip, base, width), \
                                driver.getCurrentPosition()); } while (0)
%}

%option c++
%option prefix="p4"
%option yyclass="P4::P4Lexer"
%option noyywrap
%option always-interactive
%option nounput
%option noinput
%option nodefault

%x LineMarkerNumber
%x LineMarkerFile
%x RestOfLine
%x ProgramText
%x PragmaLine
%x StringRest

    /* The text of a string literal, and a line marker inside one. */
STRING_TEXT     (\\(.|\n)|[^"\\])*
MARKER_IN_TEXT  ("#line"|"# ")[ \t]*[0-9]+[ \t]+\"(\\.|[^"\\\n])*\"[ \t]*

%%

%{
    if (driver.resumeCondition < 0) driver.resumeCondition = ProgramText;
    if (startTokenPending) {
        startTokenPending = false;
        return Parser::make_START_PROGRAM(driver.getCurrentPosition());
    }
%}

<INITIAL,ProgramText,PragmaLine>[ \t\r]+    { }
<PragmaLine>\n                  { driver.resumeCondition = ProgramText; BEGIN(INITIAL);
                                  return makeToken(driver, TokenKind::TOK_END_PRAGMA, yytext); }
<INITIAL,ProgramText>\n         { BEGIN(INITIAL); }
<INITIAL,ProgramText,PragmaLine>"//".*      { driver.onReadComment(yytext + 2, true); }
<INITIAL,ProgramText,PragmaLine>"/*"([^*]|"*"+[^*/])*"*"+"/" {
                                  driver.onReadComment(yytext + 2, false);
                                  if (driver.resumeCondition == PragmaLine &&
                                      std::strchr(yytext, '\n') != nullptr) {
                                      driver.resumeCondition = ProgramText;
                                      BEGIN(ProgramText);
                                      return makeToken(driver, TokenKind::TOK_END_PRAGMA, yytext);
                                  }
                                  RESUME(); }
<INITIAL,ProgramText,PragmaLine>"/*"        {
                                  // No "*/" follows: rather than lose the rest of the
                                  // input, the comment is an error where it starts.
                                  throw Parser::syntax_error(driver.getCurrentPosition(),
                                      "syntax error, unterminated comment"); }

    /* A UTF-8 byte order mark, written by some editors, is no program text;
       the preprocessor drops it, so a file read without one may carry it. */
<INITIAL>"\xEF\xBB\xBF"        { }
<INITIAL>"#line"                { BEGIN(LineMarkerNumber); }
<INITIAL>"# "                   { BEGIN(LineMarkerNumber); }
<INITIAL>[ \t]*"#"              { BEGIN(RestOfLine); }
<LineMarkerNumber>[0-9]+        { BEGIN(LineMarkerFile); driver.onReadLineNumber(yytext); }
<LineMarkerFile>\"(\\.|[^"\\\n])*  {
                                  // The preprocessor escapes a backslash or a quote
                                  // of a name; a name without its closing quote ends
                                  // with its line.
                                  BEGIN(RestOfLine); driver.onReadFileName(yytext + 1); }
<LineMarkerNumber,LineMarkerFile>[ \t]      { }
<LineMarkerNumber,LineMarkerFile>.          { BEGIN(RestOfLine); }
<RestOfLine>.                   { }
<LineMarkerNumber,LineMarkerFile,RestOfLine>\n  { BEGIN(INITIAL); }

    /* The preprocessor leaves out a run of blank lines, also inside a string,
       and writes a line marker for them: the literal holds the blank lines
       and goes on after the marker. The marker's line feed follows. */
<INITIAL,ProgramText,PragmaLine>\"{STRING_TEXT}\n{MARKER_IN_TEXT}/\n {
                                  refuseNul(yytext, yyleng, driver.getCurrentPosition());
                                  openingQuote = openingQuoteOf(driver);
                                  driver.stringText.clear();
                                  driver.stringText +=
                                      textBeforeMarker(driver, yytext + 1, yyleng - 1, openingQuote);
                                  BEGIN(StringRest); }
<StringRest>\n{STRING_TEXT}\n{MARKER_IN_TEXT}/\n {
                                  refuseNul(yytext, yyleng, openingQuote);
                                  driver.stringText +=
                                      textBeforeMarker(driver, yytext + 1, yyleng - 1, openingQuote); }
<StringRest>\n{STRING_TEXT}\"    {
                                  refuseNul(yytext, yyleng, openingQuote);
                                  if (crossesLineMarker(yytext, yyleng))
                                      unterminatedString(openingQuote);
                                  RESUME(); driver.angleOpensArgs = false;
                                  driver.onProgramToken();
                                  driver.stringText.append(yytext + 1, yyleng - 2);
                                  return Parser::make_STRING_LITERAL(
                                      P4::cstring(driver.stringText), closingQuoteOf(driver)); }
<StringRest>\n{STRING_TEXT}       { unterminatedString(openingQuote); }
<StringRest>.                   { unterminatedString(openingQuote); }

<INITIAL,ProgramText,PragmaLine>\"(\\(.|\n)|[^"\\])*\" {
                                  refuseNul(yytext, yyleng, driver.getCurrentPosition());
                                  // Reported at the opening quote, which is still placed
                                  // in its own file.
                                  if (crossesLineMarker(yytext, yyleng))
                                      unterminatedString(openingQuoteOf(driver));
                                  RESUME(); driver.angleOpensArgs = false;
                                  driver.onProgramToken();
                                  driver.stringText.assign(yytext + 1, yyleng - 2);
                                  return Parser::make_STRING_LITERAL(
                                      P4::cstring(driver.stringText), closingQuoteOf(driver)); }
<INITIAL,ProgramText,PragmaLine>\"          {
                                  // No closing quote: an error at the opening one, not a
                                  // silently dropped rest of the input.
                                  throw Parser::syntax_error(driver.getCurrentPosition(),
                                      "syntax error, unterminated string literal"); }

<INITIAL,ProgramText,PragmaLine>"@"/"pragma"[A-Za-z0-9_] {
                                  // A longer name that begins with pragma is an
                                  // ordinary annotation.
                                  TOKEN(TOK_AT); }
<INITIAL,ProgramText,PragmaLine>"@pragma"   {
                                  driver.resumeCondition = PragmaLine; BEGIN(PragmaLine);
                                  driver.angleOpensArgs = false;
                                  return makeToken(driver, TokenKind::TOK_PRAGMA, yytext); }

<INITIAL,ProgramText,PragmaLine>{
"abstract"      { TOKEN(TOK_ABSTRACT); }
"action"        { TOKEN(TOK_ACTION); }
"actions"       { TOKEN(TOK_ACTIONS); }
"apply"         { TOKEN(TOK_APPLY); }
"bool"          { TOKEN(TOK_BOOL); }
"bit"           { ARGS_TOKEN(TOK_BIT); }
"break"         { TOKEN(TOK_BREAK); }
"const"         { TOKEN(TOK_CONST); }
"continue"      { TOKEN(TOK_CONTINUE); }
"control"       { TOKEN(TOK_CONTROL); }
"default"       { TOKEN(TOK_DEFAULT); }
"else"          { TOKEN(TOK_ELSE); }
"entries"       { TOKEN(TOK_ENTRIES); }
"enum"          { TOKEN(TOK_ENUM); }
"error"         { TOKEN(TOK_ERROR); }
"exit"          { TOKEN(TOK_EXIT); }
"extern"        { TOKEN(TOK_EXTERN); }
"false"         { TOKEN(TOK_FALSE); }
"for"           { TOKEN(TOK_FOR); }
"header"        { TOKEN(TOK_HEADER); }
"header_union"  { TOKEN(TOK_HEADER_UNION); }
"if"            { TOKEN(TOK_IF); }
"in"            { TOKEN(TOK_IN); }
"inout"         { TOKEN(TOK_INOUT); }
"int"           { ARGS_TOKEN(TOK_INT); }
"key"           { TOKEN(TOK_KEY); }
"match_kind"    { TOKEN(TOK_MATCH_KIND); }
"type"          { TOKEN(TOK_TYPE); }
"out"           { TOKEN(TOK_OUT); }
"parser"        { TOKEN(TOK_PARSER); }
"package"       { TOKEN(TOK_PACKAGE); }
"priority"      { TOKEN(TOK_PRIORITY); }
"return"        { TOKEN(TOK_RETURN); }
"select"        { TOKEN(TOK_SELECT); }
"state"         { TOKEN(TOK_STATE); }
"string"        { TOKEN(TOK_STRING); }
"struct"        { TOKEN(TOK_STRUCT); }
"switch"        { TOKEN(TOK_SWITCH); }
"table"         { TOKEN(TOK_TABLE); }
"this"          { TOKEN(TOK_THIS); }
"transition"    { TOKEN(TOK_TRANSITION); }
"true"          { TOKEN(TOK_TRUE); }
"tuple"         { ARGS_TOKEN(TOK_TUPLE); }
"typedef"       { TOKEN(TOK_TYPEDEF); }
"varbit"        { ARGS_TOKEN(TOK_VARBIT); }
"value_set"     { ARGS_TOKEN(TOK_VALUESET); }
"list"          { ARGS_TOKEN(TOK_LIST); }
"void"          { TOKEN(TOK_VOID); }
"_"             { TOKEN(TOK_DONTCARE); }

[A-Za-z_][A-Za-z0-9_]*  {
                  RESUME(); driver.angleOpensArgs = false;
                  driver.onProgramToken();
                  P4::cstring name(yytext);
                  using Category = P4::Util::ProgramStructure::NameCategory;
                  switch (driver.symbolTable->lookupIdentifier(name)) {
                  case Category::GenericNonType:
                      driver.angleOpensArgs = true;
                      [[fallthrough]];
                  case Category::NonType:
                      driver.onReadIdentifier(name);
                      return Parser::make_IDENTIFIER(name, driver.getCurrentPosition());
                  case Category::GenericTypeName:
                      driver.angleOpensArgs = true;
                      [[fallthrough]];
                  case Category::TypeName:
                      return Parser::make_TYPE_IDENTIFIER(name, driver.getCurrentPosition());
                  }
                  INTERNAL_BUG("Unexpected symbol kind"); }

0[xX][0-9a-fA-F_]+              { INTEGER(2, 16, false); }
0[dD][0-9_]+                    { INTEGER(2, 10, false); }
0[oO][0-7_]+                    { INTEGER(2, 8, false); }
0[bB][01_]+                     { INTEGER(2, 2, false); }
[0-9][0-9_]*                    { INTEGER(0, 10, false); }
[0-9]+[ws]0[xX][0-9a-fA-F_]+    { INTEGER(2, 16, true); }
[0-9]+[ws]0[dD][0-9_]+          { INTEGER(2, 10, true); }
[0-9]+[ws]0[oO][0-7_]+          { INTEGER(2, 8, true); }
[0-9]+[ws]0[bB][01_]+           { INTEGER(2, 2, true); }
[0-9]+[ws][0-9_]+               { INTEGER(0, 10, true); }

"&&&"           { TOKEN(TOK_MASK); }
"..."           { TOKEN(TOK_DOTS); }
".."            { TOKEN(TOK_RANGE); }
"<<"            { TOKEN(TOK_SHL); }
"&&"            { TOKEN(TOK_AND); }
"||"            { TOKEN(TOK_OR); }
"=="            { TOKEN(TOK_EQ); }
"!="            { TOKEN(TOK_NE); }
">="            { TOKEN(TOK_GE); }
"<="            { TOKEN(TOK_LE); }
"++"            { TOKEN(TOK_PP); }
"+="            { TOKEN(TOK_PLUS_ASSIGN); }
"-="            { TOKEN(TOK_MINUS_ASSIGN); }
"*="            { TOKEN(TOK_MUL_ASSIGN); }
"/="            { TOKEN(TOK_DIV_ASSIGN); }
"%="            { TOKEN(TOK_MOD_ASSIGN); }
"&="            { TOKEN(TOK_BIT_AND_ASSIGN); }
"|="            { TOKEN(TOK_BIT_OR_ASSIGN); }
"^="            { TOKEN(TOK_BIT_XOR_ASSIGN); }
"<<="           { TOKEN(TOK_SHL_ASSIGN); }
">>="           { TOKEN(TOK_SHR_ASSIGN); }
"|+|="          { TOKEN(TOK_PLUS_SAT_ASSIGN); }
"|-|="          { TOKEN(TOK_MINUS_SAT_ASSIGN); }
"+"             { TOKEN(TOK_PLUS); }
"{#}"           { TOKEN(TOK_INVALID); }
"|+|"           { TOKEN(TOK_PLUS_SAT); }
"-"             { TOKEN(TOK_MINUS); }
"|-|"           { TOKEN(TOK_MINUS_SAT); }
"*"             { TOKEN(TOK_MUL); }
"/"             { TOKEN(TOK_DIV); }
"%"             { TOKEN(TOK_MOD); }
"|"             { TOKEN(TOK_BIT_OR); }
"&"             { TOKEN(TOK_BIT_AND); }
"^"             { TOKEN(TOK_BIT_XOR); }
"~"             { TOKEN(TOK_COMPLEMENT); }
"("             { TOKEN(TOK_L_PAREN); }
")"             { TOKEN(TOK_R_PAREN); }
"["             { TOKEN(TOK_L_BRACKET); }
"]"             { TOKEN(TOK_R_BRACKET); }
"{"             { TOKEN(TOK_L_BRACE); }
"}"             { TOKEN(TOK_R_BRACE); }
"<"             { RESUME();
                  return makeToken(driver, driver.angleOpensArgs ? TokenKind::TOK_L_ANGLE_ARGS
                                                                 : TokenKind::TOK_L_ANGLE,
                                   yytext); }
">"/">"         { TOKEN(TOK_R_ANGLE_SHIFT); }
">"             { TOKEN(TOK_R_ANGLE); }
"!"             { TOKEN(TOK_NOT); }
":"             { TOKEN(TOK_COLON); }
","             { TOKEN(TOK_COMMA); }
"?"             { TOKEN(TOK_QUESTION); }
"."             { TOKEN(TOK_DOT); }
"="             { TOKEN(TOK_ASSIGN); }
";"             { TOKEN(TOK_SEMICOLON); }
"@"             { TOKEN(TOK_AT); }
}

    /* A character beyond ASCII, in UTF-8, is one token: an annotation body
       that holds one keeps it whole, so printed and in P4Info it is text. */
<INITIAL,ProgramText,PragmaLine>[\xC2-\xDF][\x80-\xBF]|[\xE0-\xEF][\x80-\xBF]{2}|[\xF0-\xF4][\x80-\xBF]{3} {
                  return makeToken(driver, TokenKind::TOK_UNEXPECTED_TOKEN, yytext); }
<INITIAL,ProgramText,PragmaLine>.|\n  {
                  return makeToken(driver, TokenKind::TOK_UNEXPECTED_TOKEN, yytext); }

<*><<EOF>>      { if (YY_START != PragmaLine) BEGIN(INITIAL);
                  return Parser::make_END(driver.getCurrentPosition()); }

%%

void P4::P4Lexer::LexerError(const char *message) { throw P4::LexerFailure(message); }

int P4::P4Lexer::LexerInput(char *buf, int maxSize) { return input.read(buf, maxSize); }
