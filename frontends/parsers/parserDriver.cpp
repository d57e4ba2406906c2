/*
 * Runs the P4_16 grammar over program text or over the saved tokens of an annotation body, and
 * keeps the source positions that go with it. As text is read, the callbacks append it to the
 * input sources, and line markers map its lines to those of the original files. Both kinds of
 * parse meet in one function that takes any token source, numbers the first line, runs the parser
 * and checks the symbol table. The static entry points each create their own driver, so parses
 * share no names or positions.
 */
#include "frontends/parsers/parserDriver.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <istream>

#include "frontends/common/qzm_context.h"
#include "frontends/parsers/p4/p4AnnotationLexer.h"
#include "frontends/parsers/p4/p4lexer.hpp"
#include "frontends/parsers/p4/p4parser.hpp"
#include "frontends/parsers/p4/symbol_table.h"
#include "frontends/parsers/stdioInput.h"
#include "lib/compile_context.h"
#include "lib/error.h"
#include "lib/log.h"

namespace P4 {

namespace {

// Compared with the whole message in onParseError(), so a message that goes on after this text is
// left as it is.
const char *const unexpectedIdentifierError = "syntax error, unexpected IDENTIFIER";

}  // namespace

// ---- AbstractParserDriver ----

AbstractParserDriver::AbstractParserDriver() : inputSources(new Util::InputSources()) {}

AbstractParserDriver::~AbstractParserDriver() = default;

void AbstractParserDriver::startLineNumbering(std::string_view sourceFile, unsigned sourceLine) {
    firstLinePending = true;
    firstLineFile = std::string(sourceFile);
    firstLineNumber = sourceLine;
}

void AbstractParserDriver::settleFirstLine() {
    if (!firstLinePending) return;
    firstLinePending = false;
    // Line 1 holds no marker: it is line `firstLineNumber` itself. The record
    // stands on line 1 and speaks for the line after it, hence the + 1.
    inputSources->mapLine(firstLineFile, firstLineNumber + 1);
}

void AbstractParserDriver::onReadToken(const char *text) {
    // Line 1 ends without a marker on it.
    if (firstLinePending && std::strchr(text, '\n') != nullptr) settleFirstLine();
    // Taken before and after the text is appended, so that currentPosition spans exactly this
    // token.
    Util::SourcePosition start = inputSources->getCurrentPosition();
    inputSources->appendText(text);
    Util::SourcePosition end = inputSources->getCurrentPosition();
    currentPosition = Util::SourceInfo(inputSources, start, end);
}

// Uses the position left by the last onReadToken(), so the comment's own text must have gone
// through there first.
void AbstractParserDriver::onReadComment(const char *text, bool singleLine) {
    inputSources->addComment(currentPosition, singleLine, cstring(text));
}

// First half of a marker: the number is kept for onReadFileName(), which does the mapping and so
// must be called second. Text after the digits or a number out of range is reported, and the parse
// goes on.
void AbstractParserDriver::onReadLineNumber(const char *text) {
    // strtol sets errno on overflow but does not clear it on success, so an old value would look
    // like an error.
    errno = 0;
    char *rest = nullptr;
    long number = std::strtol(text, &rest, 10);
    markerLineNumber = static_cast<int>(number);
    if (*rest != '\0' || errno != 0) {
        // A marker on line 1 is still read as the input file's line.
        settleFirstLine();
        BaseCompileContext::get().errorReporter().reportParserError(
            inputSources, "Error parsing line number %s", text);
    }
}

namespace {

/// The preprocessor writes a backslash, a quote and a line feed of a file
/// name as \\, \" and \n.
std::string markerFileNameText(std::string_view text) {
    std::string name;
    for (size_t at = 0; at < text.size() && text[at] != '\0'; ++at) {
        // A backslash at the very end has nothing to escape and is kept. Otherwise the pair gives
        // one character: a\"b becomes a"b.
        if (text[at] == '\\' && at + 1 < text.size() && text[at + 1] != '\0') {
            ++at;
            name += text[at] == 'n' ? '\n' : text[at];
        } else {
            name += text[at];
        }
    }
    return name;
}

}  // namespace

void AbstractParserDriver::onReadFileName(const char *text) {
    // A marker on line 1 numbers it, in place of the parse's own first line.
    if (firstLinePending) firstLinePending = false;
    std::string name = markerFileNameText(text);
    markerFileName = cstring(name);
    // The number belongs to the line after the marker, which is how mapLine() is used for the
    // first line as well.
    inputSources->mapLine(name, static_cast<unsigned>(markerLineNumber));
}

unsigned AbstractParserDriver::onReadMarkerInString(std::string_view marker) {
    // The number is sought after "#line" or, in the short form, after the first two characters, so
    // the text must have at least two.
    size_t at = marker.substr(0, 5) == "#line" ? 5 : 2;
    while (at < marker.size() && (marker[at] == ' ' || marker[at] == '\t')) ++at;
    size_t digits = at;
    while (at < marker.size() && marker[at] >= '0' && marker[at] <= '9') ++at;
    std::string number(marker.substr(digits, at - digits));
    size_t open = marker.find('"', at);
    if (number.empty() || open == std::string_view::npos) return 0;
    // Steps over a backslash together with the character it escapes, so an escaped quote does not
    // end the name. A backslash at the end can carry the index past the size, hence the >= in the
    // check.
    size_t close = open + 1;
    while (close < marker.size() && marker[close] != '"') close += marker[close] == '\\' ? 2 : 1;
    if (close >= marker.size()) return 0;
    std::string quoted(marker.substr(open + 1, close - open - 1));
    unsigned line = inputSources->getCurrentPosition().getLineNumber();
    // The first line has no line before it to compare with.
    if (line < 2) return 0;
    Util::SourceFileLine before = inputSources->getSourceLine(line - 1);
    errno = 0;
    // The string holds digits only, so overflow is the one way this can fail. The separate limit
    // matters where unsigned long is wider than 32 bits.
    unsigned long target = std::strtoul(number.c_str(), nullptr, 10);
    if (errno != 0 || target > UINT32_MAX || target <= before.sourceLine ||
        before.fileName != cstring(markerFileNameText(quoted)))
        return 0;
    onReadLineNumber(number.c_str());
    // Passed on still escaped, because onReadFileName() decodes it; a decoded name would lose its
    // backslashes in a second pass.
    onReadFileName(quoted.c_str());
    return static_cast<unsigned>(target - before.sourceLine);
}

// Remembered for onParseError(), whose message would otherwise not say which identifier was
// unexpected.
void AbstractParserDriver::onReadIdentifier(cstring id) { lastIdentifierRead = id; }

void AbstractParserDriver::onParseError(const Util::SourceInfo &location,
                                        const std::string &message) {
    settleFirstLine();
    std::string text = message;
    if (message == unexpectedIdentifierError)
        text += " \"" + std::string(lastIdentifierRead ? lastIdentifierRead.c_str() : "<null>") +
                "\"";
    BaseCompileContext::get().errorReporter().reportParserError(location, text);
}

void AbstractParserDriver::onLexerFailure(const char *message) {
    // Nothing of the input can be trusted past this point (it may not even be
    // text, as for a folder): the engine's message alone, and its status.
    std::cerr << message << std::endl;
    // Does not return, so the parse that caught the failure yields no result to its caller.
    std::exit(2);
}

// ---- P4ParserDriver ----

P4ParserDriver::P4ParserDriver()
    : symbolTable(new Util::ProgramStructure()), topLevelNodes(new IR::Vector<IR::Node>()) {}

bool P4ParserDriver::isAnnotationDisabled(const IR::Annotation *annotation) {
    // Tools and tests parse in a plain context, which has no options.
    auto *context = CompileContextStack::tryTop<QZMContext>();
    // Without such a context no annotation counts as disabled.
    return context != nullptr && context->options().isAnnotationDisabled(annotation);
}

// Returns whether the grammar accepted the input; what was parsed is left in topLevelNodes. Bison
// also accepts input after errors it has recovered from, so true does not mean that nothing was
// reported.
bool P4ParserDriver::parse(AbstractP4Lexer &lexer, std::string_view sourceFile,
                           unsigned sourceLine) {
    bool accepted = false;
    {
        P4Parser parser(*this, lexer);
        if (const char *level = std::getenv("YYDEBUG"))
            parser.set_debug_level(static_cast<int>(std::strtol(level, nullptr, 10)));
        // The symbol table's trace follows the parser's, so YYDEBUG turns on both; a value that is
        // no number reads as 0.
        symbolTable->setDebug(parser.debug_level() != 0);
        // Must come before the first token is read, since that token may already settle or replace
        // the first line.
        startLineNumbering(sourceFile, sourceLine);
        try {
            accepted = parser.parse() == 0;
        } catch (const LexerFailure &failure) {
            // Thrown rather than exiting in the engine, so that the parse
            // unwinds first.
            onLexerFailure(failure.what());
        }
        // Input that ends without a line feed or a marker still has its first line unmapped here.
        settleFirstLine();
    }
    // Checked only on success: a rejected parse may stop inside open scopes, and the check would
    // then turn a syntax error into an internal one.
    if (accepted) symbolTable->endParse();
    return accepted;
}

const IR::P4Program *P4ParserDriver::parse(FILE *in, std::string_view sourceFile,
                                           unsigned sourceLine) {
    // A local, so that the stream lasts as long as the parse that reads it.
    AutoStdioInputStream stream(in);
    return parse(stream.get(), sourceFile, sourceLine);
}

const IR::P4Program *P4ParserDriver::parse(std::istream &in, std::string_view sourceFile,
                                           unsigned sourceLine) {
    LOG1("Parsing P4-16 program " << sourceFile);
    return parseProgramSources(in, sourceFile, sourceLine).first;
}

// Gives the program together with the sources its positions refer to, or two nulls if the parse is
// rejected.
std::pair<const IR::P4Program *, const Util::InputSources *> P4ParserDriver::parseProgramSources(
    std::istream &in, std::string_view sourceFile, unsigned sourceLine) {
    P4ParserDriver driver;
    P4Lexer lexer(in);
    // Declared after the driver and the lexer whose parts it is given, so it is destroyed before
    // them.
    CompleteQuotedLines quoting(driver.inputSources, lexer.readAhead());
    if (!driver.parse(lexer, sourceFile, sourceLine)) return {nullptr, nullptr};
    auto *program = new IR::P4Program(driver.topLevelNodes->srcInfo, *driver.topLevelNodes);
    return {program, driver.inputSources};
}

std::pair<const IR::P4Program *, const Util::InputSources *> P4ParserDriver::parseProgramSources(
    FILE *in, std::string_view sourceFile, unsigned sourceLine) {
    AutoStdioInputStream stream(in);
    return parseProgramSources(stream.get(), sourceFile, sourceLine);
}

// Keeps one error declaration in the program: the first becomes a top-level node, and later ones
// only add their members to it.
void P4ParserDriver::onReadErrorDeclaration(IR::Type_Error *error) {
    if (mergedErrorDeclaration == nullptr) {
        topLevelNodes->push_back(error);
        mergedErrorDeclaration = error;
        return;
    }
    // The indexed vector reports a member declared before and keeps both.
    for (const auto *member : error->members) mergedErrorDeclaration->members.push_back(member);
}

// ---- Annotation bodies ----

template <typename T>
const T *P4ParserDriver::parse(int fragmentType, const Util::SourceInfo &srcInfo,
                               const Body &body) {
    // A fresh driver knows none of the program's names. The replay does not need them, since each
    // saved token already carries its kind, such as IDENTIFIER or TYPE_IDENTIFIER.
    P4ParserDriver driver;
    LOG3("Parsing P4-16 annotation " << srcInfo);
    // The lexer holds references to srcInfo and body, so both must outlive the parse; fragmentType
    // must be one of its Type values.
    P4AnnotationLexer lexer(static_cast<P4AnnotationLexer::Type>(fragmentType), srcInfo, body);
    cstring file = srcInfo.getSources() != nullptr ? srcInfo.getSourceFile() : srcInfo.getFilename();
    if (!driver.parse(lexer, file ? file.string_view() : std::string_view(), 1)) return nullptr;
    // front() needs at least one node, even after an accepted parse.
    if (driver.topLevelNodes->empty()) return nullptr;
    // Null if the node is not a T, so callers see a wrong shape just as they see a rejected body.
    return driver.topLevelNodes->front()->to<T>();
}

// Defines one public function per body shape. Each use also instantiates the parse template, whose
// definition is in this source file. parseConstant, for instance, returns parse<IR::Constant>
// started with INTEGER.
#define ANNOTATION_PARSER(function, result, type)                                          \
    const result *P4ParserDriver::function(const Util::SourceInfo &srcInfo, const Body &body) { \
        return parse<result>(P4AnnotationLexer::type, srcInfo, body);                      \
    }

// In each entry the result type must be that of the node the grammar puts first for the start
// token; a mismatch compiles but yields null.
ANNOTATION_PARSER(parseExpressionList, IR::Vector<IR::Expression>, EXPRESSION_LIST)
ANNOTATION_PARSER(parseKvList, IR::IndexedVector<IR::NamedExpression>, KV_LIST)
ANNOTATION_PARSER(parseConstantList, IR::Vector<IR::Expression>, INTEGER_LIST)
ANNOTATION_PARSER(parseConstantOrStringLiteralList, IR::Vector<IR::Expression>,
                  INTEGER_OR_STRING_LITERAL_LIST)
ANNOTATION_PARSER(parseStringLiteralList, IR::Vector<IR::Expression>, STRING_LITERAL_LIST)
ANNOTATION_PARSER(parseExpression, IR::Expression, EXPRESSION)
ANNOTATION_PARSER(parseConstant, IR::Constant, INTEGER)
ANNOTATION_PARSER(parseConstantOrStringLiteral, IR::Expression, INTEGER_OR_STRING_LITERAL)
ANNOTATION_PARSER(parseStringLiteral, IR::StringLiteral, STRING_LITERAL)
ANNOTATION_PARSER(parseExpressionPair, IR::Vector<IR::Expression>, EXPRESSION_PAIR)
ANNOTATION_PARSER(parseConstantPair, IR::Vector<IR::Expression>, INTEGER_PAIR)
ANNOTATION_PARSER(parseStringLiteralPair, IR::Vector<IR::Expression>, STRING_LITERAL_PAIR)
ANNOTATION_PARSER(parseExpressionTriple, IR::Vector<IR::Expression>, EXPRESSION_TRIPLE)
ANNOTATION_PARSER(parseConstantTriple, IR::Vector<IR::Expression>, INTEGER_TRIPLE)
ANNOTATION_PARSER(parseStringLiteralTriple, IR::Vector<IR::Expression>, STRING_LITERAL_TRIPLE)
ANNOTATION_PARSER(parseP4rtTranslationAnnotation, IR::Vector<IR::Expression>,
                  P4RT_TRANSLATION_ANNOTATION)

#undef ANNOTATION_PARSER

}  // namespace P4
