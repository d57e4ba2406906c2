/*
 * Parses JSON text into a tree of JsonData nodes, prints such a tree for debugging, and turns
 * stream offsets into line and column texts for messages. Both reading entry points build a
 * short-lived Reader whose `read` picks a reader by the first character and recurses through
 * vectors and objects, stamping each value with its first and last offset. The modes build on each
 * other: lenient reading repairs what it can, strict reading refuses bad punctuation and literals,
 * and checked reading adds limits on strings, numbers, keys and truncated input. Faults leave as
 * JsonData::error with an offset, which LocationInfo later resolves by scanning the same input
 * again.
 */
#include "ir/json_parser.h"

#include <sys/resource.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <istream>
#include <iostream>
#include <ostream>

#include <absl/strings/escaping.h>

#include "lib/exceptions.h"

namespace P4 {

// Consulted at each `operator>>`, so a change affects the next value read and not one in progress.
// `readStrictJson` ignores it and applies the strict checks regardless.
bool JsonData::strict = false;

// Derives the nesting limit from the stack size, since each level of JSON costs stack frames in
// the recursive readers. The result is computed once and kept, so a later change of the stack
// limit has no effect on it.
int JsonData::maxNesting() {
    // Measured at the first reading, after the compiler raised the limit.
    static const int depth = [] {
#if QZM_ADDRESS_SANITIZER
        constexpr int perEightMegabytes = 3000;
#else
        constexpr int perEightMegabytes = 10000;
#endif
        constexpr rlim_t eightMegabytes = rlim_t(8) << 20;
        constexpr rlim_t largest = rlim_t(1) << 30;
        struct rlimit limit {};
        rlim_t stack = eightMegabytes;
        // When the limit cannot be queried, the 8 MB assumed above stays in force. An unlimited
        // stack counts as 1 GB, which also keeps the product below within an int: 128 * 10000 =
        // 1280000.
        if (getrlimit(RLIMIT_STACK, &limit) == 0)
            stack = limit.rlim_cur == RLIM_INFINITY ? largest : limit.rlim_cur;
        stack = std::min(stack, largest);
        // The division rounds down: a 64 MB stack gives 8 * 10000 = 80000 levels, and 12 MB gives
        // the same 10000 as 8 MB. Below 8 MB the quotient is 0 and is raised to 1, so the limit
        // never becomes zero.
        return perEightMegabytes * static_cast<int>(std::max<rlim_t>(1, stack / eightMegabytes));
    }();
    return depth;
}

JsonString::~JsonString() = default;

namespace {

// The nesting level of the debugging rendering.
thread_local int level = 0;

// Numbers longer than this are refused before conversion, which takes time
// quadratic in the length; the widest constants have a few thousand digits.
constexpr std::size_t kMaxDigits = 10000;
// How much of a refused number its message quotes.
constexpr std::size_t kQuotedDigits = 20;

// The four hexadecimal digits at `at` of `text`, if there are four.
bool hexQuad(const std::string& text, std::size_t at, unsigned* value) {
    // Tested before any indexing, so callers may pass an `at` beyond the end of the text.
    if (at + 4 > text.size()) return false;
    *value = 0;
    // On a non-digit the function returns with a partial number in `*value`; callers may use it
    // only after a true result. "00e9" accumulates to 0xE9.
    for (std::size_t i = at; i < at + 4; ++i) {
        if (!std::isxdigit(static_cast<unsigned char>(text[i]))) return false;
        *value = *value * 16 +
                 (std::isdigit(static_cast<unsigned char>(text[i]))
                      ? text[i] - '0'
                      : std::tolower(static_cast<unsigned char>(text[i])) - 'a' + 10);
    }
    return true;
}

// The escapes of JSON that the C unescaping does not take, in its spelling:
// an escaped slash, and a character beyond 16 bits written as two escaped
// surrogates (as JSON writers that keep to ASCII write it).
std::string withCEscapes(const std::string& raw) {
    // Most strings contain neither escape and are returned as they are, without the
    // character-by-character copy.
    if (raw.find("\\/") == std::string::npos && raw.find("\\u") == std::string::npos)
        return raw;
    std::string result;
    for (std::size_t at = 0; at < raw.size(); ++at) {
        // A backslash that is the last character has no partner to examine and is copied alone,
        // leaving the unescaping to judge it.
        if (raw[at] != '\\' || at + 1 == raw.size()) {
            result += raw[at];
            continue;
        }
        unsigned high = 0;
        unsigned low = 0;
        if (raw[at + 1] == '/') {
            // The backslash is dropped, since a plain slash needs no escape in the C spelling.
            result += '/';
        } else if (raw[at + 1] == 'u' && hexQuad(raw, at + 2, &high) && high >= 0xD800 &&
                   high <= 0xDBFF && raw.compare(at + 6, 2, "\\u") == 0 &&
                   hexQuad(raw, at + 8, &low) && low >= 0xDC00 && low <= 0xDFFF) {
            static const char hex[] = "0123456789abcdef";
            unsigned code = 0x10000 + ((high - 0xD800) << 10) + (low - 0xDC00);
            result += "\\U";
            for (int shift = 28; shift >= 0; shift -= 4) result += hex[(code >> shift) & 0xf];
            // The pair takes twelve characters: ten are skipped here, one by the increment at the
            // end of the body and one by the loop header.
            at += 10;
        } else {
            // Any other escape is copied as a pair, so its second character is not looked at
            // again. In an escaped backslash followed by a slash, the second backslash therefore
            // does not start a new escape. A lone surrogate also passes through here unchanged.
            result += raw[at];
            result += raw[at + 1];
        }
        ++at;
    }
    return result;
}

// Letters, digits and underscores from here on; the one that ends the run is
// put back.
std::string token(std::istream& in) {
    std::string result;
    if (in.fail()) return result;
    while (true) {
        int c = in.get();
        if (c == std::char_traits<char>::eof()) break;
        if (std::isalnum(c) || c == '_') {
            result += static_cast<char>(c);
        } else {
            // After a failed or finished read there is no character to put back.
            if (in.good()) in.unget();
            break;
        }
    }
    return result;
}

// Recursive descent over one stream. Each reader is entered with the first character of its value
// already consumed and stops right after the last one, so the caller finds the separator next.
class Reader {
    std::istream& in;
    // The checks of strict mode.
    bool strict;
    // The further checks of the loader's reading.
    bool checked;
    int depth = 0;
    const int maxDepth = JsonData::maxNesting();

 public:
    // Checked reading implies strict reading, so code that tests `strict` need not test `checked`
    // as well.
    Reader(std::istream& in, bool strict, bool checked)
        : in(in), strict(strict || checked), checked(checked) {}

    // A stream that has failed or cannot tell its position gives -1, which the rest of the code
    // treats as an unknown place.
    long tell() {
        auto p = in.tellg();
        return p < 0 ? -1 : static_cast<long>(p);
    }
    // The position of the character just read.
    long lastPos() {
        // The stream's position is that of the next character, hence the one subtracted.
        long p = tell();
        return p < 0 ? -1 : p - 1;
    }

    // Leaves `out` untouched when there is no value to read, so callers pass an empty pointer and
    // test it afterwards. That happens at the end of the input and, in lenient reading, at a
    // character that starts no value.
    void read(std::unique_ptr<JsonData>& out) {
        if (in.fail()) return;
        in >> std::ws;
        char c;
        if (!(in >> c)) return;
        long start = lastPos();
        std::unique_ptr<JsonData> value;
        switch (c) {
            case '"':
                value = readString(start);
                break;
            case '-':
            case '0':
            case '1':
            case '2':
            case '3':
            case '4':
            case '5':
            case '6':
            case '7':
            case '8':
            case '9':
                value = readNumber(c, start);
                break;
            case 't':
            case 'T':
                readLiteral(c, "rue", start);
                value = std::make_unique<JsonBoolean>(true);
                break;
            case 'f':
            case 'F':
                readLiteral(c, "alse", start);
                value = std::make_unique<JsonBoolean>(false);
                break;
            case 'n':
            case 'N':
                readLiteral(c, "ull", start);
                value = std::make_unique<JsonNull>();
                break;
            case '[':
                value = readVector(start);
                break;
            case '{':
                value = readObject(start);
                break;
            default:
                // Lenient reading puts the character back and yields no value, so "[,]" becomes a
                // vector with one null slot.
                if (!strict) {
                    in.unget();
                    return;
                }
                unexpected(c, start);
        }
        value->startPos = start;
        // The end offset is that of the last character, inclusive. A number running up to the end
        // of the input leaves the stream failed, so its end is -1 and messages fall back on its
        // start.
        value->endPos = lastPos();
        out = std::move(value);
    }

 private:
    // What is only needed when reading fails stays out of the frames of the
    // recursive readers: one of each per level of nesting.
    [[noreturn]] [[gnu::noinline]] static void raise(const char* message, long pos) {
        throw JsonData::error(message, pos);
    }
    [[noreturn]] [[gnu::noinline]] static void givenTwice(cstring name, long pos) {
        std::string member = "member \"" + std::string(name.string_view()) + "\"";
        throw JsonData::error(member + " given twice in an object", pos);
    }
    [[noreturn]] [[gnu::noinline]] void unexpected(char c, long start) {
        // Collects the rest of the word, so the message shows "hello" rather than its first
        // letter.
        if (std::isalpha(static_cast<unsigned char>(c)) || c == '_')
            throw JsonData::error("Unexpected token " + std::string(1, c) + token(in), start);
        auto byte = static_cast<unsigned char>(c);
        // Control and non-ASCII bytes are shown as a code such as 0x07, since printing them raw
        // could garble the message.
        if (byte < 0x20 || byte >= 0x7F) {
            char code[8];
            std::snprintf(code, sizeof(code), "0x%02X", byte);
            throw JsonData::error(std::string("Unexpected byte ") + code, start);
        }
        throw JsonData::error("Unexpected character '" + std::string(1, c) + "'", start);
    }
    [[gnu::noinline]] cstring keyName(const JsonData* key) const {
        // A null key gets here only outside checked reading, which has already raised an error for
        // it.
        if (key == nullptr)
            INTERNAL_BUG("Cast failed: %1% is not a %2%", "<null>",
                         std::string(JsonString::static_type_name()));
        if (checked && !key->is<JsonString>())
            raise("an object key must be a string", key->startPos);
        // The text up to its first NUL names the member (the loader's reading
        // refuses a NUL).
        return cstring(key->checkedTo<JsonString>()->c_str());
    }

    [[gnu::noinline]] void readLiteral(char first, const char* rest, long start) {
        if (!strict) {
            // Lenient reading skips as many characters as the literal should have without
            // comparing them.
            in.ignore(static_cast<std::streamsize>(std::char_traits<char>::length(rest)));
            return;
        }
        // Takes the whole run of word characters, so "true1" yields the tail "rue1" and is refused
        // instead of being read as true followed by a 1.
        std::string tail = token(in);
        // JSON spells its literals in lower case only; lenient reading takes "True".
        if (std::isupper(static_cast<unsigned char>(first)) || tail != rest)
            throw JsonData::error("Unexpected token " + std::string(1, first) + tail, start);
    }

    [[gnu::noinline]] std::unique_ptr<JsonData> readString(long start) {
        std::string raw;
        std::getline(in, raw, '"');
        // `getline` reaches the end of the input only when it found no closing quote.
        bool unterminated = in.eof();
        // An odd run of backslashes before the quote escapes it.
        auto escaped = [](const std::string& s) {
            // Counts the backslashes at the end: after one, the quote is part of the text; after
            // two, they form an escaped backslash and the quote closes the string.
            std::size_t n = 0;
            while (n < s.size() && s[s.size() - 1 - n] == '\\') ++n;
            return n % 2 == 1;
        };
        while (!unterminated && !raw.empty() && escaped(raw)) {
            std::string more;
            std::getline(in, more, '"');
            unterminated = in.eof();
            // `getline` consumed the escaped quote without storing it, so it is added back before
            // the next piece.
            raw += '"';
            raw += more;
        }
        if (checked && unterminated) raise("unterminated string", start);
        std::string text;
        std::string problem;
        if (!absl::CUnescape(withCEscapes(raw), &text, &problem)) {
            if (checked) throw JsonData::error("invalid escape in string: " + problem, start);
            // Outside checked reading, a string with an escape that cannot be decoded keeps its
            // raw text, backslashes included.
            text = raw;
        }
        // Names and texts are cut at a NUL further on: the loaded program
        // would not be the one the file holds.
        if (checked && text.find('\0') != std::string::npos)
            raise("a NUL character in a string", start);
        return std::make_unique<JsonString>(std::move(text));
    }

    [[gnu::noinline]] std::unique_ptr<JsonData> readNumber(char first, long start) {
        std::string text(1, first);
        std::size_t length = 1;
        char c;
        // Lenient reading takes the formatted read, which skips blanks, so
        // "12 34" reads as 1234; the loader's reading takes only what touches.
        while (checked ? in.get(c) : in >> c) {
            if (c >= '0' && c <= '9') {
                // Digits beyond the limit are counted but not stored, so memory stays bounded
                // while the message can still give the full length. The count includes a minus
                // sign.
                if (++length <= kMaxDigits) text += c;
            } else {
                // The character that ends the number may be the comma or bracket the enclosing
                // reader waits for.
                in.unget();
                break;
            }
        }
        if (length > kMaxDigits)
            throw JsonData::error("number of " + std::to_string(length) + " characters is too long: " +
                                      text.substr(0, kQuotedDigits) + "...",
                                  start);
        // Must come before the two lines below: it refuses a lone "-", which the other modes read
        // as 0.
        if (checked) checkNumber(text, start);
        if (text == "-") return std::make_unique<JsonNumber>(big_int(0));
        if (!checked) return std::make_unique<JsonNumber>(big_int(text));
        try {
            return std::make_unique<JsonNumber>(big_int(text));
        } catch (const std::exception&) {
            throw JsonData::error("invalid number " + text, start);
        }
    }

    // Only JSON's integers: big_int would take a leading 0 for octal, and
    // the rest of a number the IR cannot hold would be read as what follows.
    [[gnu::noinline]] void checkNumber(const std::string& text, long start) {
        // The index of the first digit. "0" and "-0" pass the checks that follow, while "-05" has
        // text after its 0 and is refused.
        std::size_t digits = text[0] == '-' ? 1 : 0;
        if (digits == text.size()) throw JsonData::error("invalid number " + text, start);
        if (text[digits] == '0' && text.size() > digits + 1)
            throw JsonData::error("invalid number " + text + ": a leading 0", start);
        // Only peeks, so a valid separator stays in the stream for the enclosing reader.
        int c = in.peek();
        if (c == '.' || c == 'e' || c == 'E')
            throw JsonData::error("number " + text + " followed by '" +
                                      std::string(1, static_cast<char>(c)) +
                                      "': the IR holds integers only, without a fraction or "
                                      "exponent",
                                  start);
        if (c != std::char_traits<char>::eof() && (std::isalnum(c) || c == '_'))
            throw JsonData::error("invalid number " + text + token(in), start);
    }

    // In both modes: the reader and the loader after it recurse per level.
    void enter(long start) {
        // The outermost vector or object is level 1, and exactly `maxDepth` levels are allowed.
        // When an error is thrown `leave` is skipped, which does no harm because the Reader is
        // discarded with it.
        if (++depth > maxDepth) tooDeep(start);
    }
    [[noreturn]] [[gnu::noinline]] void tooDeep(long start) const {
        throw JsonData::error("values nested more than " + std::to_string(maxDepth) + " deep",
                              start);
    }
    void leave() { --depth; }

    // The next character after blanks; false at the end of the input.
    bool next(char& c) { return static_cast<bool>(in >> c); }

    std::unique_ptr<JsonData> readVector(long start) {
        enter(start);
        auto vec = std::make_unique<JsonVector>();
        while (true) {
            char c;
            if (!next(c)) {
                if (checked) raise("end of input inside a vector", start);
                // Lenient reading closes a truncated vector with a null element in place of the
                // missing one.
                vec->emplace_back();
                break;
            }
            if (c == ']') {
                // The loop comes back here only after a separator, so a closing bracket with
                // elements already present means a trailing comma. Lenient reading accepts it and
                // adds no element.
                if (strict && !vec->empty())
                    raise("extra ',' at end of vector", lastPos());
                break;
            }
            // The character belongs to the element, and `read` expects to find it.
            in.unget();
            std::unique_ptr<JsonData> slot;
            read(slot);
            if (checked && !slot) raise("end of input inside a vector", start);
            vec->push_back(std::move(slot));
            char sep = 0;
            bool ok = next(sep);
            // Without `strict`, whatever character stands here is taken as the separator, so
            // "[1;2]" gives two elements. At the end of the input there is no character to point
            // at, hence the position -1.
            if (strict && (!ok || (sep != ',' && sep != ']')))
                raise("missing ',' in vector", ok ? lastPos() : -1);
            if (!in.good() || sep == ']') break;
        }
        leave();
        return vec;
    }

    std::unique_ptr<JsonData> readObject(long start) {
        enter(start);
        auto obj = std::make_unique<JsonObject>();
        while (true) {
            char c;
            bool ok = next(c);
            if (ok && c == '}') {
                // As in `readVector`, members already present mean that a comma came just before
                // the brace.
                if (strict && !obj->empty())
                    raise("extra ',' at end of object", lastPos());
                break;
            }
            if (ok) in.unget();
            std::unique_ptr<JsonData> key;
            read(key);
            if (checked && !key) raise("end of input inside an object", start);
            char colon = 0;
            ok = next(colon);
            if (strict && (!ok || colon != ':'))
                raise("missing ':' in object", ok ? lastPos() : -1);
            std::unique_ptr<JsonData> value;
            read(value);
            if (checked && !value) raise("end of input inside an object", start);
            cstring name = keyName(key.get());
            auto it = obj->find(name);
            // Only one of the two could be read: the other's content would
            // be dropped unseen (a block's statements, a program's objects).
            if (it != obj->end() && checked) givenTwice(name, key ? key->startPos : start);
            // Outside checked reading a repeated name is accepted and the later value replaces the
            // earlier one.
            if (it != obj->end())
                it->second = std::move(value);
            else
                obj->emplace(name, std::move(value));
            char sep = 0;
            ok = next(sep);
            if (strict && (!ok || (sep != ',' && sep != '}')))
                raise("missing ',' in object", ok ? lastPos() : -1);
            if (!in.good() || sep == '}') break;
        }
        leave();
        return obj;
    }
};

// Writes a form for people, not JSON that can be read back strictly: names stand without quotes
// and a comma follows the last entry too. A null pointer prints nothing, unlike a JsonNull, which
// prints null.
void render(std::ostream& out, const JsonData* value) {
    if (value == nullptr) return;
    if (auto* obj = value->to<JsonObject>()) {
        out << "{";
        if (!obj->empty()) {
            ++level;
            out << std::endl;
            for (const auto& [name, member] : *obj) {
                out << getIndent(level) << name << " : ";
                render(out, member.get());
                out << "," << std::endl;
            }
            // Lowered before the closing bracket is indented, so that it lines up with the line
            // that opened the object.
            --level;
            out << getIndent(level);
        }
        out << "}";
    } else if (auto* vec = value->to<JsonVector>()) {
        out << "[";
        if (!vec->empty()) {
            ++level;
            out << std::endl;
            for (const auto& e : *vec) {
                out << getIndent(level);
                render(out, e.get());
                out << "," << std::endl;
            }
            --level;
            out << getIndent(level);
        }
        out << "]";
    } else if (auto* str = value->to<JsonString>()) {
        out << "\"" << cstring(*str).escapeJson() << "\"";
    } else if (auto* num = value->to<JsonNumber>()) {
        out << num->value;
    } else if (auto* b = value->to<JsonBoolean>()) {
        out << (b->value ? "true" : "false");
    } else if (value->is<JsonNull>()) {
        out << "null";
    }
}

}  // namespace

// Reads a single value and leaves what follows it in the stream. Each call has a Reader of its
// own, so nesting is counted afresh.
std::istream& operator>>(std::istream& in, std::unique_ptr<JsonData>& out) {
    Reader(in, JsonData::strict, false).read(out);
    return in;
}

// Reads one value with all checks on, whatever `JsonData::strict` says. For blank input `out` is
// left as it was, and text after the value stays in the stream for the caller to examine.
void readStrictJson(std::istream& in, std::unique_ptr<JsonData>& out) {
    // Editors may start a UTF-8 file with a byte order mark, which the P4
    // sources may also have.
    if (in.peek() == 0xEF) {
        char mark[3] = {};
        if (!in.read(mark, 3) || std::string_view(mark, 3) != "\xEF\xBB\xBF") {
            // Fewer than three bytes make the read fail, and a failed stream cannot seek, so the
            // state is cleared first. The seek goes to offset 0, so the stream must be seekable
            // and stand at its beginning on entry.
            in.clear();
            in.seekg(0);
        }
    }
    Reader(in, true, true).read(out);
}

std::ostream& operator<<(std::ostream& out, const JsonData* value) {
    render(out, value);
    return out;
}

void dump(const JsonData* value) { std::cout << value << std::endl; }

// Four blanks per level; zero and negative levels give an empty string.
std::string getIndent(int level) { return level > 0 ? std::string(4 * level, ' ') : ""; }

// Gives the line and column of an offset, or -1 for both when it is unknown. `lineStarts` maps the
// offset of each line's first character to its line number and is extended only as far as a query
// needs, so repeated queries do not reread the text.
std::pair<int, int> JsonData::LocationInfo::loc(long pos) {
    if (pos < 0) return {-1, -1};
    // For an offset equal to `scanned` nothing need be read: the characters before it are known,
    // and only those can start its line.
    if (pos > scanned) {
        // Cleared before `tellg`, which gives -1 on a failed stream. The position is restored
        // afterwards, so a lookup does not move the place where reading continues.
        input.clear();
        auto saved = input.tellg();
        input.seekg(scanned);
        long p = scanned;
        int line = lineStarts.rbegin()->second;
        while (input.good() && p <= pos) {
            int c = input.get();
            if (c == std::char_traits<char>::eof()) break;
            ++p;
            // `p` has already moved past the newline and so is the start of the next line: a
            // newline at offset 9 records 10.
            if (c == '\n') lineStarts.emplace(p, ++line);
        }
        scanned = p;
        input.clear();
        input.seekg(saved);
    }
    // `upper_bound` finds the first line starting after `pos`, so the one before it contains
    // `pos`. This needs an entry at or below `pos`, as the seeding of `line` above needs a map
    // that is not empty.
    auto it = lineStarts.upper_bound(pos);
    --it;
    // Columns count from 1, in bytes: with a line starting at offset 10, offset 14 is column 5.
    return {it->second, static_cast<int>(pos - it->first + 1)};
}

std::string JsonData::LocationInfo::desc(long pos) {
    // An unknown place yields no text at all, not even the input's name.
    if (pos < 0) return "";
    auto [line, col] = loc(pos);
    return name + " line " + std::to_string(line) + " col " + std::to_string(col) + ":";
}

std::string JsonData::LocationInfo::desc(const JsonData& value) {
    // Falls back on whichever end is known. A value of one character is also described as a point
    // rather than a range.
    if (value.endPos < 0) return desc(value.startPos);
    if (value.endPos == value.startPos || value.startPos < 0) return desc(value.endPos);
    auto [l1, c1] = loc(value.startPos);
    auto [l2, c2] = loc(value.endPos);
    if (l1 == l2)
        return name + " line " + std::to_string(l1) + " cols " + std::to_string(c1) + " to " +
               std::to_string(c2) + ":";
    return name + " lines " + std::to_string(l1) + " to " + std::to_string(l2) + ":";
}

std::string JsonData::LocationInfo::desc(const JsonData::error& e) {
    // An error tied to a value is described by that value's whole extent; one that carries just an
    // offset, as those thrown while reading do, is described by that point.
    return e.json ? desc(*e.json) : desc(e.pos);
}

}  // namespace P4
