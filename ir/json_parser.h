#ifndef IR_JSON_PARSER_H_
#define IR_JSON_PARSER_H_

// The JSON text reader of the IR JSON form: text in, a tree of JsonData
// values out. It reads what the IR JSON writer produces (integers of any
// size, no fractions); the IR JSON loader builds nodes from the tree.

#include <iosfwd>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lib/big_int.h"
#include "lib/castable.h"
#include "lib/cstring.h"
#include "lib/string_map.h"

#if defined(__SANITIZE_ADDRESS__)
#define QZM_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QZM_ADDRESS_SANITIZER 1
#endif
#endif

namespace P4 {

/// One JSON value, with the stream positions of its first and last
/// character (-1 where the stream could not tell).
class JsonData : public ICastable {
 public:
    long startPos = -1;
    long endPos = -1;

    /// When set, `operator>>` checks separators and literals and throws
    /// `JsonData::error` on malformed text; off by default.
    static bool strict;

    /// The deepest nesting of arrays and objects either reader accepts,
    /// scaled to the stack limit of the run (as the P4 parser scales its
    /// nesting): the compiler raises it, and writes IR JSON as deep as its
    /// passes go. The readers, the IR JSON loader and the writer recurse once
    /// per level; optimised, with or without the collector, about 25,000
    /// levels fit in 8 MB of stack, and 10,000 levels per 8 MB leave more
    /// than half of it free. AddressSanitizer's frames are several times
    /// larger (unoptimised, 10,000 levels need up to 16 MB), so its builds
    /// allow 3,000 levels per 8 MB.
    static int maxNesting();

    class error;
    class LocationInfo;

    ~JsonData() override = default;

    DECLARE_TYPEINFO_WITH_TYPEID(JsonData, 0xffa51fd981ddffc0ULL)
};

/// The reader's and the loader's exception: a message with either a stream
/// position (reader) or the value concerned (loader).
class JsonData::error : public std::runtime_error {
 public:
    const JsonData* json = nullptr;
    long pos = -1;

    error(std::string_view message, long pos)
        : std::runtime_error(std::string(message)), pos(pos) {}
    error(std::string_view message, const JsonData* json)
        : std::runtime_error(std::string(message)), json(json) {}
};

/// Members in the order of their first appearance; a repeated name keeps
/// its place and takes the last value.
class JsonObject : public JsonData, public string_map<std::unique_ptr<JsonData>> {
 public:
    /// The member of that name, or null (also for an empty slot).
    const JsonData* get(cstring name) const {
        auto it = find(name);
        return it == end() ? nullptr : it->second.get();
    }
    DECLARE_TYPEINFO(JsonObject, JsonData)
};

class JsonVector : public JsonData, public std::vector<std::unique_ptr<JsonData>> {
 public:
    DECLARE_TYPEINFO(JsonVector, JsonData)
};

/// The text after unescaping.
class JsonString : public JsonData, public std::string {
 public:
    JsonString() = default;
    explicit JsonString(std::string text) : std::string(std::move(text)) {}
    ~JsonString() override;
    DECLARE_TYPEINFO_WITH_TYPEID(JsonString, 0xff26fa2667687832ULL, JsonData)
};

class JsonNumber : public JsonData {
 public:
    big_int value;
    explicit JsonNumber(big_int value) : value(std::move(value)) {}
    DECLARE_TYPEINFO(JsonNumber, JsonData)
};

class JsonBoolean : public JsonData {
 public:
    bool value;
    explicit JsonBoolean(bool value) : value(value) {}
    DECLARE_TYPEINFO(JsonBoolean, JsonData)
};

class JsonNull : public JsonData {
 public:
    DECLARE_TYPEINFO(JsonNull, JsonData)
};

/// Turns stream positions of one input into "name line L col C:" texts.
/// The line table is built lazily, as far as the highest position asked for.
class JsonData::LocationInfo {
 public:
    std::string name;
    std::istream& input;
    long scanned = 0;
    /// First position of each known line → its number (the first line is 1).
    std::map<long, int> lineStarts;

    LocationInfo(std::string name, std::istream& input)
        : name(std::move(name)), input(input), lineStarts{{0, 1}} {}

    /// Line and column (1-based) of a position; (-1, -1) for a negative one.
    std::pair<int, int> loc(long pos);
    std::string desc(long pos);
    std::string desc(const JsonData& value);
    std::string desc(const JsonData::error& e);
};

/// Reads one value; `out` is unchanged when none can be read. Lenient
/// unless `JsonData::strict` is set; in either mode, nesting deeper than
/// `JsonData::maxNesting()` and a number too long to convert throw.
std::istream& operator>>(std::istream& in, std::unique_ptr<JsonData>& out);

/// Reads one value with the checks of strict mode and more: the end of the
/// input inside a value, a key that is no string, a malformed number or
/// escape and too deep a nesting are errors too. The IR JSON loader reads
/// its files this way.
void readStrictJson(std::istream& in, std::unique_ptr<JsonData>& out);

/// A debugging rendering (not JSON: bare keys, a comma after every entry).
std::ostream& operator<<(std::ostream& out, const JsonData* value);
void dump(const JsonData* value);
/// 4 × `level` blanks.
std::string getIndent(int level);

}  // namespace P4

#endif  // IR_JSON_PARSER_H_
