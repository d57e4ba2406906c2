#include "frontends/parsers/p4-14/parserDriver.h"

#include <cstdlib>
#include <istream>

#include "frontends/common/constantFolding.h"
#include "frontends/parsers/p4-14/v1lexer.hpp"
#include "frontends/parsers/p4-14/v1parser.hpp"
#include "frontends/parsers/stdioInput.h"
#include "lib/error.h"
#include "lib/log.h"

namespace P4::V1 {

V1ParserDriver::V1ParserDriver() : parsedProgram(new IR::V1Program()) {}

V1ParserDriver::~V1ParserDriver() = default;

const IR::V1Program *V1ParserDriver::parse(FILE *in, std::string_view sourceFile,
                                           unsigned sourceLine) {
    AutoStdioInputStream stream(in);
    return parse(stream.get(), sourceFile, sourceLine);
}

const IR::V1Program *V1ParserDriver::parse(std::istream &in, std::string_view sourceFile,
                                           unsigned sourceLine) {
    LOG1("Parsing P4-14 program " << sourceFile);
    V1ParserDriver driver;
    V1Lexer lexer(&in);
    CompleteQuotedLines quoting(driver.getInputSources(), lexer.readAhead());
    V1Parser parser(driver, lexer);
    if (const char *level = std::getenv("YYDEBUG"))
        parser.set_debug_level(static_cast<int>(std::strtol(level, nullptr, 10)));
    // Must come before parsing, so that the first tokens are already located in the named source.
    driver.startLineNumbering(sourceFile, sourceLine);
    // Starts as failure: if the lexer throws, the assignment below never happens and null is
    // returned.
    int result = 1;
    try {
        result = parser.parse();
    } catch (const V1LexerFailure &failure) {
        driver.onLexerFailure(failure.what());
    }
    driver.settleFirstLine();
    if (result != 0) return nullptr;
    return driver.parsedProgram;
}

void V1ParserDriver::addPragma(IR::Annotation *annotation) {
    if (P4ParserDriver::isAnnotationDisabled(annotation)) return;
    // P4_16 reads `@pragma` as the start of a pragma line: an annotation of
    // that name has no spelling there, and the converted program could not
    // be printed.
    if (annotation->name.name == "pragma") {
        IR::ID name(annotation->srcInfo, annotation->name.name);
        error(ErrorType::ERR_UNSUPPORTED, "%1%: a pragma named pragma cannot be written in P4_16",
              &name);
        return;
    }
    pendingPragmas.push_back(annotation);
}

IR::Vector<IR::Annotation> V1ParserDriver::takePragmasAsVector() {
    IR::Vector<IR::Annotation> taken;
    for (const auto *annotation : pendingPragmas) taken.push_back(annotation);
    pendingPragmas = IR::Vector<IR::Annotation>();
    return taken;
}

void V1ParserDriver::clearPragmas() { pendingPragmas = IR::Vector<IR::Annotation>(); }

IR::Vector<IR::Expression> V1ParserDriver::makeExpressionList(const IR::NameList *names) {
    IR::Vector<IR::Expression> result;
    // A null list gives an empty vector, not an error.
    if (names == nullptr) return result;
    for (const auto &name : names->names) result.push_back(new IR::StringLiteral(name.srcInfo, name.name));
    return result;
}

IR::Constant *V1ParserDriver::constantFold(IR::Expression *expression) {
    if (expression == nullptr) return nullptr;
    // No lookup and no types: only literals and operators over them fold.
    DoConstantFolding folder(static_cast<const DeclarationLookup *>(nullptr), nullptr, true,
                             nullptr);
    const auto *folded = expression->apply(folder);
    const auto *constant = folded ? folded->to<IR::Constant>() : nullptr;
    if (constant == nullptr) return nullptr;
    // Folding yields a const node, while the caller gets a new one it may modify. The base is
    // copied along, so a hexadecimal literal keeps its notation.
    return new IR::Constant(constant->srcInfo, constant->type, constant->value, constant->base);
}

}  // namespace P4::V1
