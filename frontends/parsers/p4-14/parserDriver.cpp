#include "frontends/parsers/p4-14/parserDriver.h"

#include <cstdlib>
#include <istream>
#include <optional>

#include <boost/iostreams/device/file_descriptor.hpp>
#include <boost/iostreams/stream.hpp>

#include "frontends/parsers/p4-14/v1lexer.hpp"
#include "frontends/parsers/p4-14/v1parser.hpp"
#include "lib/log.h"

namespace P4::V1 {

namespace {

/// The value of an integer expression built of literals and operators, with
/// the type it has: unbounded unless some literal has a width.
struct Folded {
    const IR::Type *type;
    big_int value;
};

const IR::Type *joinTypes(const IR::Type *left, const IR::Type *right) {
    return left->is<IR::Type_Bits>() ? left : right;
}

/// Folds literal integer expressions; anything that names a value or is not
/// an integer operation does not fold.
std::optional<Folded> fold(const IR::Expression *expression) {
    if (const auto *constant = expression->to<IR::Constant>())
        return Folded{constant->type, constant->value};
    if (const auto *unary = expression->to<IR::Operation_Unary>()) {
        auto operand = fold(unary->expr);
        if (!operand) return std::nullopt;
        if (unary->is<IR::Neg>()) return Folded{operand->type, -operand->value};
        if (unary->is<IR::Cmpl>()) {
            const auto *bits = operand->type->to<IR::Type_Bits>();
            if (bits == nullptr) return std::nullopt;
            big_int mask = (big_int(1) << bits->size) - 1;
            return Folded{operand->type, mask ^ (operand->value & mask)};
        }
        return std::nullopt;
    }
    const auto *binary = expression->to<IR::Operation_Binary>();
    if (binary == nullptr) return std::nullopt;
    auto left = fold(binary->left);
    if (!left) return std::nullopt;
    auto right = fold(binary->right);
    if (!right) return std::nullopt;
    const IR::Type *type = joinTypes(left->type, right->type);
    const big_int &a = left->value;
    const big_int &b = right->value;
    if (binary->is<IR::Add>()) return Folded{type, a + b};
    if (binary->is<IR::Sub>()) return Folded{type, a - b};
    if (binary->is<IR::Mul>()) return Folded{type, a * b};
    if (binary->is<IR::Div>() || binary->is<IR::Mod>()) {
        if (b <= 0 || a < 0) return std::nullopt;
        return Folded{type, binary->is<IR::Div>() ? big_int(a / b) : big_int(a % b)};
    }
    if (binary->is<IR::BAnd>()) return Folded{type, a & b};
    if (binary->is<IR::BOr>()) return Folded{type, a | b};
    if (binary->is<IR::BXor>()) return Folded{type, a ^ b};
    if (binary->is<IR::Shl>() || binary->is<IR::Shr>()) {
        // A shift by a negative or huge amount is left to the converter.
        if (b < 0 || b > 4096) return std::nullopt;
        auto amount = static_cast<unsigned>(b);
        if (binary->is<IR::Shl>()) return Folded{left->type, big_int(a << amount)};
        return Folded{left->type, big_int(a >> amount)};
    }
    return std::nullopt;
}

/// Reads a stdio file through its descriptor, which it never closes: the
/// caller keeps the file.
class StdioInput {
    boost::iostreams::stream<boost::iostreams::file_descriptor_source> stream;

 public:
    explicit StdioInput(FILE *file)
        : stream(fileno(file), boost::iostreams::never_close_handle) {}
    std::istream &get() { return stream; }
};

}  // namespace

V1ParserDriver::V1ParserDriver() : parsedProgram(new IR::V1Program()) {}

V1ParserDriver::~V1ParserDriver() = default;

const IR::V1Program *V1ParserDriver::parse(FILE *in, std::string_view sourceFile,
                                           unsigned sourceLine) {
    StdioInput stream(in);
    return parse(stream.get(), sourceFile, sourceLine);
}

const IR::V1Program *V1ParserDriver::parse(std::istream &in, std::string_view sourceFile,
                                           unsigned sourceLine) {
    LOG1("Parsing P4-14 program " << sourceFile);
    V1ParserDriver driver;
    V1Lexer lexer(&in);
    V1Parser parser(driver, lexer);
    if (const char *level = std::getenv("YYDEBUG"))
        parser.set_debug_level(static_cast<int>(std::strtol(level, nullptr, 10)));
    driver.startLineNumbering(sourceFile, sourceLine);
    int result = 1;
    try {
        result = parser.parse();
    } catch (const V1LexerFailure &failure) {
        // The engine could not go on (its input failed, say): an error of
        // this parse rather than the end of the process.
        driver.onLexerFailure(failure.what());
        result = 0;
    }
    driver.settleFirstLine();
    if (result != 0) return nullptr;
    return driver.parsedProgram;
}

void V1ParserDriver::addPragma(IR::Annotation *annotation) {
    if (P4ParserDriver::isAnnotationDisabled(annotation)) return;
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
    if (names == nullptr) return result;
    for (const auto &name : names->names) result.push_back(new IR::StringLiteral(name.srcInfo, name.name));
    return result;
}

IR::Constant *V1ParserDriver::constantFold(IR::Expression *expression) {
    if (expression == nullptr) return nullptr;
    auto folded = fold(expression);
    if (!folded) return nullptr;
    unsigned base = 10;
    if (const auto *constant = expression->to<IR::Constant>()) base = constant->base;
    return new IR::Constant(expression->srcInfo, folded->type, folded->value, base);
}

}  // namespace P4::V1
