#ifndef FRONTENDS_PARSERS_PARSERDRIVER_H_
#define FRONTENDS_PARSERS_PARSERDRIVER_H_

#include <cstdio>
#include <iosfwd>
#include <string>
#include <string_view>
#include <utility>

#include "ir/ir.h"
#include "lib/cstring.h"
#include "lib/source_file.h"

namespace P4 {

namespace Util {
class ProgramStructure;
}  // namespace Util

class AbstractP4Lexer;
class P4Lexer;
class P4AnnotationLexer;
class P4Parser;

/// What every parse of a source text accumulates: the text itself (so that
/// positions can be shown later), the position of the last token, and the
/// line-marker state. The lexers report everything they consume here.
class AbstractParserDriver {
 public:
    virtual ~AbstractParserDriver();

 protected:
    AbstractParserDriver();

    /// Maps text line 1 to `sourceFile`/`sourceLine` unless a line marker on
    /// line 1 does it first; settled by the first token or newline.
    void startLineNumbering(std::string_view sourceFile, unsigned sourceLine);
    void settleFirstLine();

 public:
    // Callbacks of the lexers and of the parser engine.
    void onReadToken(const char *text);
    void onReadLineNumber(const char *text);
    void onReadComment(const char *text, bool singleLine);
    void onReadFileName(const char *text);
    /// A line marker met inside a string literal, without its line feed. The
    /// preprocessor writes one for a run of blank lines it leaves out: it
    /// names the file of the line before it, further on, with no flags. Such
    /// a marker is applied as any other and the number of line feeds it stands
    /// for (with its own) returned; any other marker is not applied: 0.
    unsigned onReadMarkerInString(std::string_view marker);
    void onReadIdentifier(cstring id);
    void onParseError(const Util::SourceInfo &location, const std::string &message);
    /// A failure of the lexer's engine (its input failed, a token too long
    /// for memory): the message on the standard error stream, then the end
    /// of the process with status 2.
    [[noreturn]] void onLexerFailure(const char *message);
    /// The lexer has read a program token: line 1, if still open, has no marker.
    void onProgramToken() { settleFirstLine(); }

    Util::InputSources *getInputSources() const { return inputSources; }
    const Util::SourceInfo &getCurrentPosition() const { return currentPosition; }

 protected:
    Util::InputSources *inputSources;
    Util::SourceInfo currentPosition;
    /// The start condition the lexer resumes after a token.
    int resumeCondition = -1;
    int markerLineNumber = 0;
    cstring markerFileName;
    cstring lastIdentifierRead;

 private:
    bool firstLinePending = false;
    std::string firstLineFile;
    unsigned firstLineNumber = 0;

    friend class P4Lexer;
    friend class P4AnnotationLexer;
    friend class P4Parser;
};

/// One parse of P4_16 text: a whole program, or the body of an annotation
/// re-parsed in one of the shapes below. Each entry point builds its own
/// driver; nothing passes from one parse to the next.
class P4ParserDriver final : public AbstractParserDriver {
 public:
    /// The program in `in` (read through its descriptor, left open), or null
    /// after a syntax error. `sourceFile`/`sourceLine` name the first line.
    static const IR::P4Program *parse(FILE *in, std::string_view sourceFile,
                                      unsigned sourceLine = 1);
    static const IR::P4Program *parse(std::istream &in, std::string_view sourceFile,
                                      unsigned sourceLine = 1);

    /// As `parse`, with the whole text read (line map and comments included).
    static std::pair<const IR::P4Program *, const Util::InputSources *> parseProgramSources(
        std::istream &in, std::string_view sourceFile, unsigned sourceLine = 1);
    static std::pair<const IR::P4Program *, const Util::InputSources *> parseProgramSources(
        FILE *in, std::string_view sourceFile, unsigned sourceLine = 1);

    // The body of an annotation in one shape; null (after a syntax error)
    // when it does not have that shape.
    using Body = IR::Vector<IR::AnnotationToken>;
    static const IR::Vector<IR::Expression> *parseExpressionList(const Util::SourceInfo &srcInfo,
                                                                 const Body &body);
    static const IR::IndexedVector<IR::NamedExpression> *parseKvList(
        const Util::SourceInfo &srcInfo, const Body &body);
    static const IR::Vector<IR::Expression> *parseConstantList(const Util::SourceInfo &srcInfo,
                                                               const Body &body);
    static const IR::Vector<IR::Expression> *parseConstantOrStringLiteralList(
        const Util::SourceInfo &srcInfo, const Body &body);
    static const IR::Vector<IR::Expression> *parseStringLiteralList(
        const Util::SourceInfo &srcInfo, const Body &body);
    static const IR::Expression *parseExpression(const Util::SourceInfo &srcInfo,
                                                 const Body &body);
    static const IR::Constant *parseConstant(const Util::SourceInfo &srcInfo, const Body &body);
    static const IR::Expression *parseConstantOrStringLiteral(const Util::SourceInfo &srcInfo,
                                                              const Body &body);
    static const IR::StringLiteral *parseStringLiteral(const Util::SourceInfo &srcInfo,
                                                       const Body &body);
    static const IR::Vector<IR::Expression> *parseExpressionPair(const Util::SourceInfo &srcInfo,
                                                                 const Body &body);
    static const IR::Vector<IR::Expression> *parseConstantPair(const Util::SourceInfo &srcInfo,
                                                               const Body &body);
    static const IR::Vector<IR::Expression> *parseStringLiteralPair(
        const Util::SourceInfo &srcInfo, const Body &body);
    static const IR::Vector<IR::Expression> *parseExpressionTriple(
        const Util::SourceInfo &srcInfo, const Body &body);
    static const IR::Vector<IR::Expression> *parseConstantTriple(const Util::SourceInfo &srcInfo,
                                                                 const Body &body);
    static const IR::Vector<IR::Expression> *parseStringLiteralTriple(
        const Util::SourceInfo &srcInfo, const Body &body);
    static const IR::Vector<IR::Expression> *parseP4rtTranslationAnnotation(
        const Util::SourceInfo &srcInfo, const Body &body);

    /// Called by the grammar for each top-level `error` declaration: the
    /// first one is kept, later ones are merged into it.
    void onReadErrorDeclaration(IR::Type_Error *error);

    /// Whether the command line disabled `annotation` (which it then
    /// reports); never outside a compiler context.
    static bool isAnnotationDisabled(const IR::Annotation *annotation);

 private:
    P4ParserDriver();

    /// Runs the grammar over `lexer`; true when the input was accepted.
    bool parse(AbstractP4Lexer &lexer, std::string_view sourceFile, unsigned sourceLine = 1);

    template <typename T>
    static const T *parse(int fragmentType, const Util::SourceInfo &srcInfo, const Body &body);

    Util::ProgramStructure *symbolTable;
    IR::Vector<IR::Node> *topLevelNodes;
    std::string stringText;
    bool angleOpensArgs = false;
    IR::Type_Error *mergedErrorDeclaration = nullptr;

    friend class P4Lexer;
    friend class P4AnnotationLexer;
    friend class P4Parser;
};

}  // namespace P4

#endif  // FRONTENDS_PARSERS_PARSERDRIVER_H_
