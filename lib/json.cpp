/*
 * Prints a JSON tree to a stream and implements its scalar, array and object nodes. Printing
 * recurses through the virtual serialize, with containers handing each child to printValue, which
 * also accepts null pointers. The indentation level belongs to the stream, so nested containers
 * share it and each restores it on leaving. Scalars keep a number inline or in an owned big_int,
 * and objects keep members in a vector, adding a label index once lookups outgrow a scan.
 */
#include "lib/json.h"

#include <absl/container/flat_hash_map.h>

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
    // A reference to the stream's own level, while saved is a plain copy; the destructor writes
    // the copy back, even when a nested serialize throws between indent and unindent.
    indent_t &level;
    indent_t saved;

 public:
    explicit LevelGuard(std::ostream &out) : level(indent_t::getindent(out)), saved(level) {}
    ~LevelGuard() { level = saved; }
    LevelGuard(const LevelGuard &) = delete;
    LevelGuard &operator=(const LevelGuard &) = delete;
};

bool needsEscape(std::string_view text) {
    // A byte above 127 may be one of no UTF-8 character.
    for (char c : text)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x80 ||
            c == '"' || c == '\\')
            return true;
    return false;
}

// Texts are stored raw and escaped only here, so every producer's output is
// valid JSON and nothing is escaped twice.
void printQuoted(std::ostream &out, cstring text) {
    // A null text prints as the quoted string "<null>", whereas a null value pointer prints as a
    // bare null through printValue.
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
    // A fresh stream brings its own level of 0 and default number formatting, whatever the state
    // of the stream the caller prints to elsewhere.
    std::ostringstream out;
    serialize(out);
    return cstring(out.str());
}

void IJson::dump() const { std::cout << toString(); }

// Keeps the rule that a number is wide only when it does not fit in int64_t, on which equality
// relies. For example, 9223372036854775807 stays inline and 9223372036854775808 is allocated.
void JsonValue::setNumber(const big_int &value) {
    if (value >= std::numeric_limits<int64_t>::min() &&
        value <= std::numeric_limits<int64_t>::max()) {
        small = value.convert_to<int64_t>();
    } else {
        isWide = true;
        wide = new big_int(value);
    }
}

JsonValue::JsonValue(const JsonValue &other)
    : IJson(other), kind(other.kind), isWide(other.isWide), small(other.small),
      strValue(other.strValue) {
    // For a wide number, small has just copied the other value's pointer through the union;
    // without a big_int of its own, both destructors would delete the same one.
    if (isWide) wide = new big_int(*other.wide);
}

JsonValue &JsonValue::operator=(const JsonValue &other) {
    if (this != &other) {
        // The old pointer must be taken before small is assigned, since they share storage. It is
        // deleted last, after the new big_int has been made.
        const big_int *old = isWide ? wide : nullptr;
        kind = other.kind;
        isWide = other.isWide;
        small = other.small;
        strValue = other.strValue;
        if (isWide) wide = new big_int(*other.wide);
        delete old;
    }
    return *this;
}

JsonValue::~JsonValue() {
    if (isWide) delete wide;
}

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
    return isWide ? *wide : big_int(small);
}

int JsonValue::getInt() const {
    if (kind != Number) throw std::logic_error("Not an integer");
    // isWide is tested first because small holds no number when the value is wide.
    if (isWide || small < std::numeric_limits<int>::min() ||
        small > std::numeric_limits<int>::max())
        throw std::logic_error("Value too large for int");
    return static_cast<int>(small);
}

double JsonValue::getFloatValue() const {
    if (kind != Float) throw std::logic_error("Not a float");
    return floatValue;
}

bool JsonValue::operator==(const JsonValue &other) const {
    // Kinds must match, so Number 1 and Float 1.0 differ here, although comparing Number 1 with
    // the plain double 1.0 gives true.
    if (kind != other.kind) return false;
    switch (kind) {
        case String:
            return strValue == other.strValue;
        case Number:
            // Values that fit inline are never held wide.
            if (isWide != other.isWide) return false;
            return isWide ? *wide == *other.wide : small == other.small;
        case Float:
            return floatValue == other.floatValue;
        default:
            // True, False and Null carry no payload, so equal kinds are enough.
            return true;
    }
}

bool JsonValue::operator==(const big_int &value) const {
    if (kind != Number) return false;
    return isWide ? *wide == value : value == small;
}

bool JsonValue::operator==(double value) const {
    if (kind == Float) return floatValue == value;
    if (kind == Number) return getIntValue().convert_to<double>() == value;
    return false;
}

bool JsonValue::operator==(cstring text) const { return kind == String && strValue == text; }

bool JsonValue::operator==(const std::string &text) const {
    return kind == String && !strValue.isNull() && strValue.string_view() == text;
}

bool JsonValue::operator==(const char *text) const {
    if (kind != String) return false;
    // A null text equals only a null pointer, never the empty string.
    if (strValue.isNull() || text == nullptr) return strValue.isNull() && text == nullptr;
    return strValue.string_view() == text;
}

void JsonValue::serialize(std::ostream &out) const {
    switch (kind) {
        case String:
            printQuoted(out, strValue);
            break;
        case Number:
            if (isWide)
                out << *wide;
            else
                out << small;
            break;
        case Float:
            // Uses the stream's precision, by default six significant digits: 0.1234567 prints as
            // 0.123457, and 3.0 as 3.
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
    // One nested array or object, even an empty one, puts every element on its own line: 1 and 2
    // print as [1, 2], but 1 and an empty array take two lines.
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
    // The level drops before the line break, so the closing bracket lines up with the level at
    // which the array began.
    out << IndentCtl::unindent << IndentCtl::endl << "]";
}

// Labels are interned, so equal labels are the same pointer; the index
// only answers lookups, its order never shows.
struct JsonObject::Index : absl::flat_hash_map<const char *, size_t> {};

namespace {

// Up to this many members a scan of the labels beats an index.
constexpr size_t scannedMembers = 8;

}  // namespace

// Returns members.size() for an absent label, which find turns into end() and emplace uses as the
// new member's place. The index is built by the first lookup that meets more than eight members:
// adding a ninth still scans eight, adding a tenth indexes nine. Once built it is used until clear
// or assignment drops it.
size_t JsonObject::position(cstring label) const {
    if (index == nullptr) {
        if (members.size() <= scannedMembers) {
            size_t at = 0;
            while (at < members.size() && members[at].first != label) ++at;
            return at;
        }
        index = new Index();
        for (size_t at = 0; at < members.size(); ++at) index->emplace(members[at].first.c_str(), at);
    }
    auto found = index->find(label.c_str());
    return found == index->end() ? members.size() : found->second;
}

JsonObject &JsonObject::operator=(const JsonObject &other) {
    if (this != &other) {
        members = other.members;
        // The old index maps labels to positions in the replaced vector, so it must go; a later
        // lookup rebuilds it if needed.
        delete index;
        index = nullptr;
    }
    return *this;
}

JsonObject::~JsonObject() { delete index; }

void JsonObject::clear() {
    members.clear();
    delete index;
    index = nullptr;
}

JsonObject *JsonObject::emplace(cstring label, IJson *value) {
    if (label.isNullOrEmpty()) throw std::logic_error("Empty label");
    size_t at = position(label);
    if (at != members.size()) {
        if (members[at].second != nullptr)
            throw std::logic_error(
                "Attempt to add to json object a value for a label which already exists " +
                label.string() + " " + (value ? value->toString().string() : "null"));
        return this;
    }
    members.emplace_back(label, value);
    // position ran before the append, so at is the old size and thus the new member's place. An
    // existing index must gain the entry, or later lookups would miss the label.
    if (index != nullptr) index->emplace(label.c_str(), at);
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
