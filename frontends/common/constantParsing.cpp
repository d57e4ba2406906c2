/*
 * Turns integer literals, given as text with a base and a count of characters to skip before the
 * digits, into IR constants. parseConstant reads an optional decimal width, a separator and the
 * digits, and gives the result a bit type only when a width is present. parseConstantChecked
 * builds on it for callers that need a plain int.
 */
#include "frontends/common/constantParsing.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "ir/configuration.h"
#include "lib/error.h"
#include "lib/exceptions.h"
#include "lib/stringify.h"

namespace P4 {

namespace {

const char *skipBlanks(const char *p) {
    while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n') ++p;
    return p;
}

}  // namespace

const IR::Constant *parseConstant(const Util::SourceInfo &srcInfo,
                                  const UnparsedConstant &constant, std::int64_t defaultValue) {
    if (!constant.hasWidth) {
        big_int value = Util::cvtInt(constant.text.c_str() + constant.skip, constant.base);
        return new IR::Constant(srcInfo, value, constant.base);
    }

    // For 8w0xFF with skip 2 and base 16, strtol stops at the w, the digits start at FF, and the
    // result is 255 with the type bit<8>.
    const char *text = constant.text.c_str();
    char *afterWidth = nullptr;
    long width = std::strtol(text, &afterWidth, 10);
    const char *separator = skipBlanks(afterWidth);
    if (*separator == '\0') INTERNAL_BUG("Expected to find separator %1%", constant.text);

    if (width < 0) {
        ::P4::error(ErrorType::ERR_INVALID, "%1%%2%: invalid width; %3% must be positive", srcInfo,
                    constant.text, width);
        return new IR::Constant(srcInfo, big_int(defaultValue), 10);
    }
    if (width > IR::targetConfiguration().maximumWidthSupported()) {
        ::P4::error(ErrorType::ERR_OVERLIMIT, "%1%%2%: %3% size too large", srcInfo,
                    constant.text, width);
        return new IR::Constant(srcInfo, big_int(defaultValue), 10);
    }

    // The separator decides the sign: s gives a signed type, any other character an unsigned one.
    bool isSigned = *separator == 's';
    const char *digits = skipBlanks(separator + 1) + constant.skip;
    big_int value = Util::cvtInt(digits, constant.base);
    const auto *type = IR::Type_Bits::get(srcInfo, static_cast<int>(width), isSigned);
    return new IR::Constant(srcInfo, type, value, constant.base, false);
}

int parseConstantChecked(const Util::SourceInfo &srcInfo, const UnparsedConstant &constant) {
    const auto *result = parseConstant(srcInfo, constant, 0);
    // Compared before narrowing, so 2147483648 is reported instead of being changed by the cast.
    if (result->value >= INT_MIN && result->value <= INT_MAX)
        return static_cast<int>(result->value);
    ::P4::error(ErrorType::ERR_OVERLIMIT,
                "%1$x: this implementation does not support bitstrings this large", result);
    return 8;
}

}  // namespace P4
