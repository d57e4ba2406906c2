#include "lib/json.h"

#include <iostream>
#include <limits>
#include <sstream>
#include <stdexcept>

#include "lib/indent.h"

namespace P4::Util {

JsonValue *JsonValue::null = new JsonValue();

namespace {

// Restores the stream's level however printing ends.
class LevelGuard {
    indent_t &level;
    indent_t saved;

 public:
    explicit LevelGuard(std::ostream &out) : level(indent_t::getindent(out)), saved(level) {}
    ~LevelGuard() { level = saved; }
    LevelGuard(const LevelGuard &) = delete;
    LevelGuard &operator=(const LevelGuard &) = delete;
};

bool needsEscape(std::string_view text) {
    for (char c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == '"' || c == '\\') return true;
    return false;
}

// Texts are stored raw and escaped only here, so every producer's output is
// valid JSON and nothing is escaped twice.
void printQuoted(std::ostream &out, cstring text) {
    out << '"';
    if (text.isNull())
        out << "<null>";
    else if (needsEscape(text.string_view()))
        out << text.escapeJson().string_view();
    else
        out << text.string_view();
    out << '"';
}

void printValue(std::ostream &out, const IJson *value) {
    if (value == nullptr)
        out << "null";
    else
        value->serialize(out);
}

}  // namespace

cstring IJson::toString() const {
    std::ostringstream out;
    serialize(out);
    return cstring(out.str());
}

void IJson::dump() const { std::cout << toString(); }

bool JsonValue::getBool() const {
    if (kind == True) return true;
    if (kind == False) return false;
    throw std::logic_error("Incorrect json value kind");
}

cstring JsonValue::getString() const {
    if (kind != String) throw std::logic_error("Incorrect json value kind");
    return strValue;
}

big_int JsonValue::getIntValue() const {
    if (kind != Number) throw std::logic_error("Not an integer");
    return intValue;
}

int JsonValue::getInt() const {
    if (kind != Number) throw std::logic_error("Not an integer");
    if (intValue < std::numeric_limits<int>::min() || intValue > std::numeric_limits<int>::max())
        throw std::logic_error("Value too large for int");
    return intValue.convert_to<int>();
}

double JsonValue::getFloatValue() const {
    if (kind != Float) throw std::logic_error("Not a float");
    return floatValue;
}

bool JsonValue::operator==(const JsonValue &other) const {
    if (kind != other.kind) return false;
    switch (kind) {
        case String:
            return strValue == other.strValue;
        case Number:
            return intValue == other.intValue;
        case Float:
            return floatValue == other.floatValue;
        default:
            return true;
    }
}

bool JsonValue::operator==(const big_int &value) const {
    return kind == Number && intValue == value;
}

bool JsonValue::operator==(double value) const {
    if (kind == Float) return floatValue == value;
    if (kind == Number) return intValue.convert_to<double>() == value;
    return false;
}

bool JsonValue::operator==(cstring text) const { return kind == String && strValue == text; }

bool JsonValue::operator==(const std::string &text) const {
    return kind == String && !strValue.isNull() && strValue.string_view() == text;
}

bool JsonValue::operator==(const char *text) const {
    if (kind != String) return false;
    if (strValue.isNull() || text == nullptr) return strValue.isNull() && text == nullptr;
    return strValue.string_view() == text;
}

void JsonValue::serialize(std::ostream &out) const {
    switch (kind) {
        case String:
            printQuoted(out, strValue);
            break;
        case Number:
            out << intValue;
            break;
        case Float:
            out << floatValue;
            break;
        case True:
            out << "true";
            break;
        case False:
            out << "false";
            break;
        case Null:
            out << "null";
            break;
    }
}

void JsonArray::serialize(std::ostream &out) const {
    if (empty()) {
        out << "[]";
        return;
    }
    // Scalars (null included) stay on one line.
    bool flat = true;
    for (const IJson *element : *this)
        if (element != nullptr && !element->is<JsonValue>()) flat = false;
    if (flat) {
        out << "[";
        const char *separator = "";
        for (const IJson *element : *this) {
            out << separator;
            printValue(out, element);
            separator = ", ";
        }
        out << "]";
        return;
    }

    LevelGuard guard(out);
    out << "[" << IndentCtl::indent;
    for (auto it = begin(); it != end(); ++it) {
        if (it != begin()) out << ",";
        out << IndentCtl::endl;
        printValue(out, *it);
    }
    out << IndentCtl::unindent << IndentCtl::endl << "]";
}

JsonObject *JsonObject::emplace(cstring label, IJson *value) {
    if (label.isNullOrEmpty()) throw std::logic_error("Empty label");
    auto it = find(label);
    if (it != end()) {
        if (it->second != nullptr)
            throw std::logic_error(
                "Attempt to add to json object a value for a label which already exists " +
                label.string() + " " + (value ? value->toString().string() : "null"));
        return this;
    }
    string_map<IJson *>::emplace(label, value);
    return this;
}

JsonObject *JsonObject::emplace(std::string_view label, IJson *value) {
    if (label.empty()) throw std::logic_error("Empty label");
    // A text never interned cannot be a label yet; intern it only to add it.
    cstring existing = cstring::get_cached(label);
    return emplace(existing ? existing : cstring(label), value);
}

void JsonObject::serialize(std::ostream &out) const {
    LevelGuard guard(out);
    out << "{" << IndentCtl::indent;
    for (auto it = begin(); it != end(); ++it) {
        if (it != begin()) out << ",";
        out << IndentCtl::endl;
        printQuoted(out, it->first);
        out << " : ";
        printValue(out, it->second);
    }
    out << IndentCtl::unindent << IndentCtl::endl << "}";
}

}  // namespace P4::Util
