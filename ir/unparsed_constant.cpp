#include "ir/unparsed_constant.h"

#include <cstring>
#include <string_view>
#include <tuple>

#include "ir/json_generator.h"
#include "ir/json_loader.h"

namespace P4 {

void UnparsedConstant::toJSON(JSONGenerator &json) const {
    json.emit_member("text", text);
    json.emit_member("skip", skip);
    json.emit_member("base", base);
    json.emit_member("hasWidth", hasWidth);
}

UnparsedConstant UnparsedConstant::fromJSON(JSONLoader &json) {
    UnparsedConstant result;
    {
        // Only a string gives a text; any other value leaves it null.
        JSONLoader field(json, "text");
        if (field.current != nullptr && field.current->is<JsonString>())
            result.text = cstring(*field.current->to<JsonString>());
    }
    json.load("skip", result.skip);
    json.load("base", result.base);
    json.load("hasWidth", result.hasWidth);
    return result;
}

UnparsedConstant::UnparsedConstant(JSONLoader &json) : UnparsedConstant(fromJSON(json)) {}

namespace {

std::uint32_t digitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 16;
}

}  // namespace

std::uint32_t UnparsedConstant::prefixBase(char letter) {
    switch (letter) {
        case 'x':
        case 'X':
            return 16;
        case 'd':
        case 'D':
            return 10;
        case 'o':
        case 'O':
            return 8;
        case 'b':
        case 'B':
            return 2;
        default:
            return 0;
    }
}

bool UnparsedConstant::isLexerLiteral() const {
    // A record read from a file may say anything; the value is computed
    // from the text past the width and the skip, which must be digits.
    if (text.isNull()) return false;
    std::string_view rest = text.string_view();
    if (hasWidth) {
        size_t width = 0;
        while (width < rest.size() && rest[width] >= '0' && rest[width] <= '9') ++width;
        if (width == 0 || width == rest.size() || (rest[width] != 'w' && rest[width] != 's'))
            return false;
        rest.remove_prefix(width + 1);
    }
    if (skip == 2) {
        if (rest.size() < 2 || rest[0] != '0' || prefixBase(rest[1]) != base) return false;
    } else if (skip != 0 || base != 10) {
        return false;
    }
    rest.remove_prefix(skip);
    if (rest.empty()) return false;
    // Only a width or a prefix lets the digits begin with an underscore.
    if (!hasWidth && skip == 0 && rest[0] == '_') return false;
    for (char c : rest)
        if (c != '_' && digitValue(c) >= base) return false;
    return true;
}

std::ostream &operator<<(std::ostream &out, const UnparsedConstant &constant) {
    out << "UnparsedConstant(" << (constant.text ? constant.text.c_str() : "<null>") << ','
        << constant.skip << ',' << constant.base << ',' << constant.hasWidth << ')';
    return out;
}

bool operator<(const UnparsedConstant &a, const UnparsedConstant &b) {
    // A null text sorts first; texts compare as bytes.
    if (a.text.c_str() != b.text.c_str() || !a.text || !b.text) {
        if (!a.text) {
            if (b.text) return true;
        } else if (!b.text) {
            return false;
        } else {
            int order = std::strcmp(a.text.c_str(), b.text.c_str());
            if (order != 0) return order < 0;
        }
    }
    return std::tie(a.skip, a.base, a.hasWidth) < std::tie(b.skip, b.base, b.hasWidth);
}

}  // namespace P4
