/*
 * Interns texts in one global set and implements the cstring operations on top of it. The three
 * construct functions differ only in the flags they hand to save_to_cache, which finds an equal
 * text or stores a new entry and returns the address that becomes the cstring's pointer. Because
 * equal texts yield the same pointer, cstrings can be compared by address. Operations that change
 * a text never edit the stored bytes: they build a new text and intern that. The cache is built on
 * first use, so interning works during static initialisation.
 */
#include "lib/cstring.h"

#include <absl/container/node_hash_set.h>
#include <absl/strings/str_replace.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <sstream>

#include "lib/hash.h"
#include "lib/utf8.h"

namespace P4 {

// Both start as null through the constexpr constructor, which is constant initialisation. An
// init_constants call made earlier by another translation unit's initialiser is therefore not
// overwritten here.
cstring cstring::empty;
cstring cstring::newline;

namespace {

enum table_entry_flags : uint32_t {
    none = 0,
    no_copy = 1,  // keep the caller's pointer (given only)
    owned = 2,    // the entry owns its buffer (array new)
    inplace = 4,  // the text lies inside the entry (stored only)
};

// Matches the size of a pointer on 64-bit platforms, where the inline text makes the union no
// larger.
constexpr std::size_t inplace_capacity = 8;  // 7 bytes plus the NUL

struct table_entry {
    std::size_t length = 0;
    uint32_t flags = none;
    union {
        const char *ptr;
        char text[inplace_capacity];
    } u{};

    // For an inplace entry the result points into this very object, so it stays valid only when
    // taken from the entry stored in the set, not from a local copy.
    const char *data() const { return (flags & inplace) ? u.text : u.ptr; }
    std::string_view view() const { return {data(), length}; }
};

// Transparent so that lookups by string view never build an entry.
struct TableEntryHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const {
        return Util::hash(text.data(), text.size());
    }
    // Goes through the string_view overload, since an entry and a view of equal text must hash
    // alike for lookup by view to find it.
    std::size_t operator()(const table_entry &e) const { return (*this)(e.view()); }
};

struct TableEntryEq {
    using is_transparent = void;
    // The length test comes first so that memcmp stays within both texts. It also keeps texts
    // apart that differ only after an embedded NUL.
    static bool same(std::string_view a, std::string_view b) {
        return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size()) == 0;
    }
    bool operator()(const table_entry &a, const table_entry &b) const {
        return same(a.view(), b.view());
    }
    bool operator()(const table_entry &a, std::string_view b) const { return same(a.view(), b); }
    bool operator()(std::string_view a, const table_entry &b) const { return same(a, b.view()); }
};

// node_hash_set keeps every entry at a fixed address, which is what lets a
// cstring point into an entry.
class Cache {
 public:
    using Set = absl::node_hash_set<table_entry, TableEntryHash, TableEntryEq>;
    Set entries;
    // Kept beside the set: the collector's log reads them when a collection
    // starts, which can be inside an insertion, while the set is half
    // updated and cannot be walked.
    std::size_t count = 0;
    std::size_t footprint = 0;

    Cache() = default;
    Cache(const Cache &) = delete;
    Cache &operator=(const Cache &) = delete;
    ~Cache() {
        // Frees only adopted or copied buffers; literals belong to the program, and inplace text
        // goes away with its node.
        for (const auto &e : entries)
            if (e.flags & owned) delete[] e.u.ptr;
    }
};

Cache &cache() {
    static Cache theCache;
    return theCache;
}

std::string_view viewOf(const char *text, std::size_t length) {
    // A null text of length 0 is the empty text.
    return text ? std::string_view(text, length) : std::string_view("", 0);
}

// On a hit the flags are ignored and the passed pointer is neither kept nor freed. Otherwise the
// text is stored in one of three ways: caller's pointer, own buffer or inside the entry.
const char *save_to_cache(const char *text, std::size_t length, uint32_t flags) {
    auto &set = cache().entries;
    std::string_view key = viewOf(text, length);
    auto found = set.find(key);
    if (found != set.end()) return found->data();

    table_entry entry;
    entry.length = length;
    if (flags & no_copy) {
        // Takes key.data() rather than text, so a null text of length 0 is stored as a pointer to
        // "" and does not become a null cstring. Only the ownership bit is kept: a request of 3
        // (no_copy and owned) is stored as 2, a literal's 1 as 0.
        entry.u.ptr = key.data();
        entry.flags = flags & owned;
    } else if (length >= inplace_capacity) {
        // A text of 8 bytes gets a 9-byte buffer here, while one of 7 still fits inside the entry.
        char *buffer = new char[length + 1];
        std::memcpy(buffer, key.data(), length);
        buffer[length] = '\0';
        entry.u.ptr = buffer;
        entry.flags = owned;
    } else {
        std::memcpy(entry.u.text, key.data(), length);
        entry.u.text[length] = '\0';
        entry.flags = inplace;
    }
    // The address must come from the inserted node: for inplace text, the local entry's bytes
    // vanish on return.
    const char *saved = set.insert(entry).first->data();
    Cache &totals = cache();
    ++totals.count;
    // Counts the text and the entry, without the NUL or the set's own overhead. Literal text is
    // included although it is not copied.
    totals.footprint += length + sizeof(table_entry);
    return saved;
}

}  // namespace

void cstring::construct_from_shared(const char *text, std::size_t length) {
    str = save_to_cache(text, length, none);
}

void cstring::construct_from_literal(const char *text, std::size_t length) {
    str = save_to_cache(text, length, no_copy);
}

void cstring::construct_from_unique(const char *text, std::size_t length) {
    // A new short text keeps the adopted buffer too, as no_copy is tested before the length. The
    // buffer must come from array new because the cache releases it with delete[].
    str = save_to_cache(text, length, no_copy | owned);
}

bool cstring::is_cached(std::string_view text) {
    auto &set = cache().entries;
    return set.find(viewOf(text.data(), text.size())) != set.end();
}

cstring cstring::get_cached(std::string_view text) {
    auto &set = cache().entries;
    auto found = set.find(viewOf(text.data(), text.size()));
    cstring result;
    if (found != set.end()) result.str = found->data();
    return result;
}

std::size_t cstring::cache_size(std::size_t &count) {
    count = cache().count;
    return cache().footprint;
}

void cstring::init_constants() {
    // The null tests make repeated calls from many translation units harmless; the first one does
    // the interning.
    if (empty.isNull()) empty = literal("");
    if (newline.isNull()) newline = literal("\n");
}

cstring &cstring::operator+=(const char *s) {
    // Working on a copy lets s point into this cstring's own text. Appending null to a null
    // cstring gives the empty cstring, not null.
    std::string text = string();
    if (s) text += s;
    construct_from_shared(text.data(), text.size());
    return *this;
}

cstring &cstring::operator+=(std::string s) {
    std::string text = string();
    text += s;
    construct_from_shared(text.data(), text.size());
    return *this;
}

bool cstring::startsWith(std::string_view prefix) const {
    if (prefix.empty()) return true;
    if (str == nullptr) return false;
    std::string_view text(str);
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

bool cstring::endsWith(std::string_view suffix) const {
    if (suffix.empty()) return true;
    if (str == nullptr) return false;
    std::string_view text(str);
    // The size test must precede the subtraction: for text "ab" and suffix "abc", 2 - 3 would wrap
    // and compare would throw.
    return text.size() >= suffix.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

cstring cstring::before(const char *at) const {
    if (isNullOrEmpty()) return empty;
    std::size_t length = std::strlen(str);
    // A position before the text wraps around and so keeps the whole text.
    if (at != nullptr) length = std::min(length, static_cast<std::size_t>(at - str));
    return cstring(str, length);
}

cstring cstring::substr(std::size_t pos, std::size_t n) const {
    if (isNullOrEmpty()) return empty;
    std::size_t length = std::strlen(str);
    if (pos >= length) return empty;
    // Comparing n with the remaining length avoids computing pos + n, which could overflow for the
    // default npos. For "hello" and pos 3, min(npos, 2) gives "lo".
    return cstring(str + pos, std::min(n, length - pos));
}

cstring cstring::replace(char find, char with) const {
    if (isNullOrEmpty()) return *this;
    std::string text(str);
    std::replace(text.begin(), text.end(), find, with);
    // Measured by strlen: replacing by NUL cuts the text.
    return cstring(text.c_str());
}

cstring cstring::replace(std::string_view find, std::string_view with) const {
    // A null cstring stays null here, unlike in substr and before, which turn it into the empty
    // one.
    if (isNullOrEmpty() || find.empty()) return *this;
    return cstring(absl::StrReplaceAll(
        str, {{absl::string_view(find.data(), find.size()),
               absl::string_view(with.data(), with.size())}}));
}

cstring cstring::trim(const char *chars) const {
    if (isNullOrEmpty()) return *this;
    // Null chars means an empty set, so nothing is trimmed.
    std::string_view set = chars ? std::string_view(chars) : std::string_view();
    std::string_view text(str);
    std::size_t first = text.find_first_not_of(set);
    if (first == std::string_view::npos) return empty;
    // Cannot fail, since a character outside the set was found above. For "  ab " first is 2 and
    // last is 3, giving length 2.
    std::size_t last = text.find_last_not_of(set);
    return cstring(text.substr(first, last - first + 1));
}

namespace {
template <typename F>
cstring mapBytes(const char *str, F f) {
    std::string text(str);
    // The cast to unsigned char is required because toupper and tolower are undefined for negative
    // values other than EOF.
    for (auto &c : text) c = static_cast<char>(f(static_cast<unsigned char>(c)));
    return cstring(text);
}
}  // namespace

// A null cstring is never passed; it is returned unchanged rather than read.
cstring cstring::toUpper() const {
    if (str == nullptr) return *this;
    return mapBytes(str, [](int c) { return std::toupper(c); });
}

cstring cstring::toLower() const {
    if (str == nullptr) return *this;
    return mapBytes(str, [](int c) { return std::tolower(c); });
}

cstring cstring::capitalize() const {
    if (isNullOrEmpty()) return *this;
    std::string text(str);
    text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    return cstring(text);
}

cstring cstring::indent(std::size_t n) const {
    std::string spaces(n, ' ');
    std::string result = spaces;
    // Each line feed is followed by the indentation, even a final one: "a\nb\n" with n = 2 becomes
    // "  a\n  b\n  ". A null cstring gives just the spaces.
    if (str) result += absl::StrReplaceAll(str, {{"\n", "\n" + spaces}});
    return cstring(result);
}

cstring cstring::escapeJson() const {
    if (isNullOrEmpty()) return empty;
    static const char hex[] = "0123456789abcdef";
    std::ostringstream out;
    for (const char *p = str; *p; ++p) {
        unsigned char c = static_cast<unsigned char>(*p);
        if (c >= 0x80) {
            // JSON is UTF-8: a byte of another encoding (a file name in
            // Latin-1, say) is written as the character of its value.
            size_t length = Util::utf8Length(std::string_view(p, strnlen(p, 4)));
            if (length == 0) {
                out << "\\u00" << hex[c >> 4] << hex[c & 0xf];
            } else {
                out.write(p, static_cast<std::streamsize>(length));
                // The loop's own ++p steps over the last byte of the sequence.
                p += length - 1;
            }
            continue;
        }
        switch (c) {
            case '\b': out << "\\b"; break;
            case '\t': out << "\\t"; break;
            case '\n': out << "\\n"; break;
            case '\f': out << "\\f"; break;
            case '\r': out << "\\r"; break;
            case '"': out << "\\\""; break;
            case '\\': out << "\\\\"; break;
            default:
                if (c < 0x20) {
                    out << "\\u00" << hex[c >> 4] << hex[c & 0xf];
                } else {
                    out << *p;
                }
        }
    }
    return cstring(out.str());
}

std::ostream &operator<<(std::ostream &out, cstring s) {
    return out << (s.isNull() ? "<null>" : s.c_str());
}

namespace {
inline std::string_view text(cstring s) { return s.string_view(); }
inline std::string_view text(const char *s) { return s ? std::string_view(s) : std::string_view(); }
// The text helpers have already turned null into an empty view, so building the string never reads
// a null pointer. B may be a view, a string or a single char, as += accepts each.
template <typename A, typename B>
std::string concat(const A &a, const B &b) {
    std::string result(a);
    result += b;
    return result;
}
}  // namespace

std::string operator+(const char *a, cstring b) { return concat(text(a), text(b)); }
std::string operator+(cstring a, const char *b) { return concat(text(a), text(b)); }
std::string operator+(cstring a, cstring b) { return concat(text(a), text(b)); }
std::string operator+(cstring a, char b) { return concat(text(a), b); }
std::string operator+(cstring a, const std::string &b) { return concat(text(a), b); }
// Serves chains such as a + "x" + b: the first sum is already a std::string, so no intermediate
// text enters the cache.
std::string operator+(const std::string &a, cstring b) { return concat(a, text(b)); }
std::string operator+(cstring a, std::string_view b) { return concat(text(a), b); }
std::string operator+(std::string_view a, cstring b) { return concat(a, text(b)); }

}  // namespace P4
