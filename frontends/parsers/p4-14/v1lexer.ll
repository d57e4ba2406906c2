%{
// The P4_14 lexer. Every piece of text it consumes goes to the driver first
// (YY_USER_ACTION), so that the driver holds the whole input and each symbol
// carries the range of its own text.
#define V1_SCANNER_ENGINE_DECLARED
#include <cstring>
#include <string>

#include "frontends/parsers/p4-14/parserDriver.h"
#include "frontends/parsers/p4-14/v1lexer.hpp"

#undef YY_DECL
#define YY_DECL P4::V1::V1Parser::symbol_type P4::V1::V1Lexer::yylex(P4::V1::V1ParserDriver &driver)
#define YY_USER_ACTION input.matched(yyleng); driver.onReadToken(yytext);

using Parser = P4::V1::V1Parser;

namespace {

P4::UnparsedConstant literal(const char *text, unsigned skip, unsigned base, bool hasWidth) {
    return P4::UnparsedConstant(P4::cstring(text), skip, base, hasWidth);
}

/// The pragma's name: the text after "@pragma", without surrounding blanks.
P4::cstring pragmaName(const char *text) {
    std::string name(text + 7);
    const char *blanks = " \t\r\n\v";
    auto first = name.find_first_not_of(blanks);
    if (first == std::string::npos) return P4::cstring("pragma");
    auto last = name.find_last_not_of(blanks);
    return P4::cstring(name.substr(first, last - first + 1));
}

}  // namespace

#define RESUME() BEGIN(driver.resumeCondition)
#define POSITION() (driver.onProgramToken(), driver.getCurrentPosition())
#define KEYWORD(name) do { RESUME(); \
    return Parser::make_##name(P4::cstring(yytext), POSITION()); } while (0)
#define PUNCT(name) do { RESUME(); return Parser::make_##name(POSITION()); } while (0)
#define INTEGER(skip, base, width) do { RESUME(); \
    return Parser::make_INTEGER(literal(yytext, skip, base, width), POSITION()); } while (0)
%}

%option c++
%option prefix="v1"
%option yyclass="P4::V1::V1Lexer"
%option noyywrap
%option nounput
%option noinput
%option nodefault

%x Comment
%x LineMarkerNumber
%x LineMarkerFile
%x SkipLine
%x Normal
%x PragmaLine

%%

%{
    if (driver.resumeCondition < 0) driver.resumeCondition = Normal;
%}

<INITIAL,Normal,PragmaLine>[ \t\r]+    { }
<PragmaLine>\n                  { BEGIN(INITIAL); driver.resumeCondition = Normal;
                                  return Parser::make_NEWLINE(POSITION()); }
<INITIAL,Normal>\n            { BEGIN(INITIAL); }
<INITIAL,Normal,PragmaLine>"//".*      { }
<INITIAL,Normal,PragmaLine>"/*"        { commentStart = driver.getCurrentPosition();
                                  BEGIN(Comment); }
<Comment>"*/"                   { RESUME(); }
<Comment>.                      { }
<Comment>\n                     { if (driver.resumeCondition == PragmaLine) {
                                      driver.resumeCondition = Normal;
                                      return Parser::make_NEWLINE(POSITION());
                                  } }
<Comment><<EOF>>                {
                                  // Rather than end the input silently, the open
                                  // comment is an error where it starts.
                                  BEGIN(INITIAL);
                                  throw Parser::syntax_error(commentStart,
                                      "syntax error, unterminated comment"); }

    /* A UTF-8 byte order mark, written by some editors, is no program text;
       the preprocessor drops it, so a file read without one may carry it. */
<INITIAL>"\xEF\xBB\xBF"        { }
<INITIAL>"#line"              { BEGIN(LineMarkerNumber); }
<INITIAL>"# "                 { BEGIN(LineMarkerNumber); }
<INITIAL>[ \t]*"#"            { BEGIN(SkipLine); }
<LineMarkerNumber>[0-9]+        { BEGIN(LineMarkerFile); driver.onReadLineNumber(yytext); }
<LineMarkerFile>\"(\\.|[^"\\\n])*  {
                                  // The preprocessor escapes a backslash or a quote
                                  // of a name; a name without its closing quote ends
                                  // with its line, so the lines after it stay program
                                  // text.
                                  BEGIN(SkipLine); driver.onReadFileName(yytext + 1); }
<LineMarkerNumber,LineMarkerFile>[ \t]      { }
<LineMarkerNumber,LineMarkerFile>.          { BEGIN(SkipLine); }
<SkipLine>.                     { }
<LineMarkerNumber,LineMarkerFile,SkipLine>\n  { BEGIN(INITIAL); }

<INITIAL,Normal,PragmaLine>"@pragma"[ \t]*[A-Za-z_][A-Za-z0-9_]* {
                                  driver.resumeCondition = PragmaLine; BEGIN(PragmaLine);
                                  return Parser::make_PRAGMA(pragmaName(yytext), POSITION()); }
<INITIAL,Normal,PragmaLine>"@pragma"[ \t]* {
                                  driver.resumeCondition = PragmaLine; BEGIN(PragmaLine);
                                  return Parser::make_PRAGMA(pragmaName(yytext), POSITION()); }

<INITIAL,Normal,PragmaLine>{
"action"                       { KEYWORD(ACTION); }
"actions"                      { KEYWORD(ACTIONS); }
"action_profile"               { KEYWORD(ACTION_PROFILE); }
"action_selector"              { KEYWORD(ACTION_SELECTOR); }
"algorithm"                    { KEYWORD(ALGORITHM); }
"and"                          { PUNCT(AND); }
"apply"                        { KEYWORD(APPLY); }
"attribute"                    { KEYWORD(ATTRIBUTE); }
"attributes"                   { KEYWORD(ATTRIBUTES); }
"bit"                          { KEYWORD(BIT); }
"bool"                         { KEYWORD(BOOL); }
"blackbox"                     { KEYWORD(BLACKBOX); }
"blackbox_type"                { KEYWORD(BLACKBOX_TYPE); }
"block"                        { KEYWORD(BLOCK); }
"calculated_field"             { KEYWORD(CALCULATED_FIELD); }
"control"                      { KEYWORD(CONTROL); }
"counter"                      { KEYWORD(COUNTER); }
"current"                      { KEYWORD(CURRENT); }
"default"                      { KEYWORD(DEFAULT); }
"default_action"               { KEYWORD(DEFAULT_ACTION); }
"const"                        { KEYWORD(CONST); }
"direct"                       { KEYWORD(DIRECT); }
"drop"                         { KEYWORD(DROP); }
"parser_drop"                  { KEYWORD(DROP); }
"dynamic_action_selection"     { KEYWORD(DYNAMIC_ACTION_SELECTION); }
"else"                         { KEYWORD(ELSE); }
"extern"                       { KEYWORD(BLACKBOX); }
"extern_type"                  { KEYWORD(BLACKBOX_TYPE); }
"expression"                   { KEYWORD(EXPRESSION); }
"expression_local_variables"   { KEYWORD(EXPRESSION_LOCAL_VARIABLES); }
"extract"                      { KEYWORD(EXTRACT); }
"false"                        { KEYWORD(FALSE); }
"field_list"                   { KEYWORD(FIELD_LIST); }
"field_list_calculation"       { KEYWORD(FIELD_LIST_CALCULATION); }
"fields"                       { KEYWORD(FIELDS); }
"header"                       { KEYWORD(HEADER); }
"header_type"                  { KEYWORD(HEADER_TYPE); }
"if"                           { KEYWORD(IF); }
"implementation"               { KEYWORD(IMPLEMENTATION); }
"input"                        { KEYWORD(INPUT); }
"instance_count"               { KEYWORD(INSTANCE_COUNT); }
"in"                           { KEYWORD(IN); }
"int"                          { KEYWORD(INT); }
"latest"                       { KEYWORD(LATEST); }
"layout"                       { KEYWORD(LAYOUT); }
"length"                       { KEYWORD(LENGTH); }
"mask"                         { KEYWORD(MASK); }
"max_length"                   { KEYWORD(MAX_LENGTH); }
"max_size"                     { KEYWORD(MAX_SIZE); }
"max_width"                    { KEYWORD(MAX_WIDTH); }
"metadata"                     { KEYWORD(METADATA); }
"meter"                        { KEYWORD(METER); }
"method"                       { KEYWORD(METHOD); }
"min_size"                     { KEYWORD(MIN_SIZE); }
"min_width"                    { KEYWORD(MIN_WIDTH); }
"not"                          { PUNCT(NOT); }
"or"                           { PUNCT(OR); }
"optional"                     { KEYWORD(OPTIONAL); }
"out"                          { KEYWORD(OUT); }
"output_width"                 { KEYWORD(OUTPUT_WIDTH); }
"parse_error"                  { KEYWORD(PARSE_ERROR); }
"parser"                       { KEYWORD(PARSER); }
"parser_value_set"             { KEYWORD(PARSER_VALUE_SET); }
"parser_exception"             { KEYWORD(PARSER_EXCEPTION); }
"payload"                      { KEYWORD(PAYLOAD); }
"pre_color"                    { KEYWORD(PRE_COLOR); }
"primitive_action"             { KEYWORD(PRIMITIVE_ACTION); }
"reads"                        { KEYWORD(READS); }
"register"                     { KEYWORD(REGISTER); }
"result"                       { KEYWORD(RESULT); }
"return"                       { KEYWORD(RETURN); }
"saturating"                   { KEYWORD(SATURATING); }
"select"                       { KEYWORD(SELECT); }
"selection_key"                { KEYWORD(SELECTION_KEY); }
"selection_mode"               { KEYWORD(SELECTION_MODE); }
"selection_type"               { KEYWORD(SELECTION_TYPE); }
"set_metadata"                 { KEYWORD(SET_METADATA); }
"signed"                       { KEYWORD(SIGNED); }
"size"                         { KEYWORD(SIZE); }
"static"                       { KEYWORD(STATIC); }
"string"                       { KEYWORD(STRING); }
"true"                         { KEYWORD(TRUE); }
"table"                        { KEYWORD(TABLE); }
"type"                         { KEYWORD(TYPE); }
"update"                       { KEYWORD(UPDATE); }
"valid"                        { KEYWORD(VALID); }
"verify"                       { KEYWORD(VERIFY); }
"width"                        { KEYWORD(WIDTH); }
"writes"                       { KEYWORD(WRITES); }

[A-Za-z_][A-Za-z0-9_]*  { RESUME(); P4::cstring name(yytext);
                          driver.onReadIdentifier(name);
                          return Parser::make_IDENTIFIER(name, POSITION()); }

0[xX][0-9a-fA-F_]+              { INTEGER(2, 16, false); }
0[dD][0-9_]+                    { INTEGER(2, 10, false); }
0[oO][0-7_]+                    { INTEGER(2, 8, false); }
0[bB][01_]+                     { INTEGER(2, 2, false); }
[0-9]+                          { INTEGER(0, 10, false); }
[0-9]+'0[xX][0-9a-fA-F_]+       { INTEGER(2, 16, true); }
[0-9]+'0[dD][0-9_]+             { INTEGER(2, 10, true); }
[0-9]+'0[oO][0-7_]+             { INTEGER(2, 8, true); }
[0-9]+'0[bB][01_]+              { INTEGER(2, 2, true); }
[0-9]+'[0-9]+                   { INTEGER(0, 10, true); }
[0-9]+[ \t\r]*'[ \t\r]*0[xX][0-9a-fA-F_]+  { INTEGER(2, 16, true); }
[0-9]+[ \t\r]*'[ \t\r]*0[dD][0-9_]+        { INTEGER(2, 10, true); }
[0-9]+[ \t\r]*'[ \t\r]*0[oO][0-7_]+        { INTEGER(2, 8, true); }
[0-9]+[ \t\r]*'[ \t\r]*0[bB][01_]+         { INTEGER(2, 2, true); }
[0-9]+[ \t\r]*'[ \t\r]*[0-9]+              { INTEGER(0, 10, true); }
}

<PragmaLine>[^ \t\r\n,]+        { return Parser::make_STRING_LITERAL(P4::cstring(yytext), POSITION()); }

<INITIAL,Normal>"<<"     { PUNCT(SHL); }
<INITIAL,Normal>">>"     { PUNCT(SHR); }
<INITIAL,Normal>"&&"     { PUNCT(AND); }
<INITIAL,Normal>"||"     { PUNCT(OR); }
<INITIAL,Normal>"=="     { PUNCT(EQ); }
<INITIAL,Normal>"!="     { PUNCT(NE); }
<INITIAL,Normal>">="     { PUNCT(GE); }
<INITIAL,Normal>"<="     { PUNCT(LE); }
<INITIAL,Normal>"+"      { PUNCT(PLUS); }
<INITIAL,Normal>"-"      { PUNCT(MINUS); }
<INITIAL,Normal>"*"      { PUNCT(MUL); }
<INITIAL,Normal>"/"      { PUNCT(DIV); }
<INITIAL,Normal>"%"      { PUNCT(MOD); }
<INITIAL,Normal>"|"      { PUNCT(BOR); }
<INITIAL,Normal>"&"      { PUNCT(BAND); }
<INITIAL,Normal>"^"      { PUNCT(BXOR); }
<INITIAL,Normal>"~"      { PUNCT(COMPL); }
<INITIAL,Normal>"("      { PUNCT(LPAREN); }
<INITIAL,Normal>")"      { PUNCT(RPAREN); }
<INITIAL,Normal>"["      { PUNCT(LBRACKET); }
<INITIAL,Normal>"]"      { PUNCT(RBRACKET); }
<INITIAL,Normal>"{"      { ++openBraces; PUNCT(LBRACE); }
<INITIAL,Normal>"}"      { PUNCT(RBRACE); }
<INITIAL,Normal>"<"      { PUNCT(LT); }
<INITIAL,Normal>">"      { PUNCT(GT); }
<INITIAL,Normal>"!"      { PUNCT(NOT); }
<INITIAL,Normal>":"      { PUNCT(COLON); }
<INITIAL,Normal,PragmaLine>","      { PUNCT(COMMA); }
<INITIAL,Normal>"."      { PUNCT(DOT); }
<INITIAL,Normal>"="      { PUNCT(ASSIGN); }
<INITIAL,Normal>";"      { PUNCT(SEMICOLON); }
<INITIAL,Normal>.             { return Parser::make_UNEXPECTED_TOKEN(POSITION()); }

<<EOF>>                         { BEGIN(INITIAL);
                                  if (endsReturned > openBraces)
                                      return Parser::make_YYEOF(POSITION());
                                  ++endsReturned;
                                  return Parser::make_END(POSITION()); }

%%

void P4::V1::V1Lexer::LexerError(const char *message) { throw P4::V1::V1LexerFailure(message); }

int P4::V1::V1Lexer::LexerInput(char *buf, int maxSize) { return input.read(buf, maxSize); }

