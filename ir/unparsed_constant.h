#ifndef IR_UNPARSED_CONSTANT_H_
#define IR_UNPARSED_CONSTANT_H_

#include <cstdint>
#include <ostream>

#include "lib/cstring.h"

namespace P4 {

class JSONGenerator;
class JSONLoader;

/// An integer literal as the lexer read it; turned into an IR::Constant only
/// when its value is needed (frontends/common/constantParsing.h).
struct UnparsedConstant {
    /// The literal as written: width, separator, base prefix, underscores.
    cstring text;
    /// Characters of the base prefix to pass over (after any width).
    std::uint32_t skip = 0;
    std::uint32_t base = 0;
    /// Starts with a width and "w" or "s".
    bool hasWidth = false;

    UnparsedConstant() = default;
    UnparsedConstant(cstring text, std::uint32_t skip, std::uint32_t base, bool hasWidth)
        : text(text), skip(skip), base(base), hasWidth(hasWidth) {}
    /// The IR JSON loader builds a pointed-to record this way.
    explicit UnparsedConstant(JSONLoader &json);

    void toJSON(JSONGenerator &json) const;
    static UnparsedConstant fromJSON(JSONLoader &json);

    /// The base a base prefix letter after "0" stands for (x, d, o or b, in
    /// either case); 0 for any other character.
    static std::uint32_t prefixBase(char letter);
    /// Whether the record is one the lexer makes: a text of one of its
    /// literal forms, with the skip, base and width flag of that form.
    bool isLexerLiteral() const;
};

std::ostream &operator<<(std::ostream &out, const UnparsedConstant &constant);
bool operator<(const UnparsedConstant &a, const UnparsedConstant &b);

}  // namespace P4

#endif  // IR_UNPARSED_CONSTANT_H_
