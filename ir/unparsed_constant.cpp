#include "ir/unparsed_constant.h"

#include <cstring>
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
