#ifndef FRONTENDS_PARSERS_P4_14_PARSERDRIVER_H_
#define FRONTENDS_PARSERS_P4_14_PARSERDRIVER_H_

#include <cstdio>
#include <iosfwd>
#include <string_view>

#include "frontends/parsers/parserDriver.h"
#include "ir/ir.h"

namespace P4::V1 {

class V1Lexer;
class V1Parser;

/// One parse of a P4_14 program: builds its `IR::V1Program`. Syntax errors
/// are reported and the parse goes on, so a program comes back after them.
class V1ParserDriver : public AbstractParserDriver {
 public:
    ~V1ParserDriver() override;

    /// The program in `in` (read through its descriptor, left open); its text
    /// starts at line `sourceLine` of `sourceFile`. Null only when the parser
    /// gave up.
    static const IR::V1Program *parse(FILE *in, std::string_view sourceFile,
                                      unsigned sourceLine = 1);
    static const IR::V1Program *parse(std::istream &in, std::string_view sourceFile,
                                      unsigned sourceLine = 1);

    /// A pragma line waiting for the next declaration; dropped when the
    /// command line disabled it.
    void addPragma(IR::Annotation *annotation);
    /// The pending pragmas, leaving none.
    IR::Vector<IR::Annotation> takePragmasAsVector();
    void clearPragmas();

    /// One string literal per name, located at the name.
    IR::Vector<IR::Expression> makeExpressionList(const IR::NameList *names);
    /// The constant `expression` folds to, or null.
    IR::Constant *constantFold(IR::Expression *expression);

    /// A metadata initializer was read; taken by its instance.
    void noteMetadataInitializer() { metadataInitializerRead = true; }
    bool takeMetadataInitializer() {
        bool read = metadataInitializerRead;
        metadataInitializerRead = false;
        return read;
    }

    IR::V1Program *parsedProgram;

 protected:
    V1ParserDriver();

 private:
    IR::Vector<IR::Annotation> pendingPragmas;
    bool metadataInitializerRead = false;

    friend class V1Lexer;
    friend class V1Parser;
};

}  // namespace P4::V1

#endif  // FRONTENDS_PARSERS_P4_14_PARSERDRIVER_H_
