#ifndef LIB_CSTRING_H_
#define LIB_CSTRING_H_

#include <absl/strings/string_view.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iosfwd>
#include <iterator>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace P4 {

/// An immutable, interned, NUL-terminated text, one pointer wide.
///
/// Every equal text shares one entry of a global cache, so equality, hashing
/// and copying never touch the text. The null cstring (no text at all) is
/// distinct from the empty one; each operation says which it gives.
/// Interned texts live until the process exits; users never free them.
class cstring {
    const char *str = nullptr;

 public:
    constexpr cstring() = default;
    constexpr cstring(std::nullptr_t) {}  // NOLINT(runtime/explicit)
    /// Null pointer gives the null cstring; anything else is copied in.
    cstring(const char *text) {  // NOLINT(runtime/explicit)
        if (text != nullptr) construct_from_shared(text, std::strlen(text));
    }
    /// A text of known length (may be unterminated). Null with length 0 is
    /// the empty cstring.
    cstring(const char *text, std::size_t length) { construct_from_shared(text, length); }
    cstring(const std::string &text) {  // NOLINT(runtime/explicit)
        construct_from_shared(text.data(), text.size());
    }
    // Explicit: implicit conversions both ways with string_view would make
    // every comparison ambiguous.
    explicit cstring(std::string_view text) { construct_from_shared(text.data(), text.size()); }

    /// Interns a string literal without copying it (when the text is new).
    template <std::size_t N>
    static cstring literal(const char (&text)[N]) {
        cstring result;
        result.construct_from_literal(text, N - 1);
        return result;
    }

    // Entering a text into the cache; each sets this cstring.
    /// Copies the text unless an equal one is interned.
    void construct_from_shared(const char *text, std::size_t length);
    /// Keeps the caller's pointer when new; the text must outlive the program.
    void construct_from_literal(const char *text, std::size_t length);
    /// Adopts a NUL-terminated buffer from array new when new; otherwise the
    /// buffer is left to the caller (or the collector).
    void construct_from_unique(const char *text, std::size_t length);

    /// Whether an equal text is interned; never inserts.
    static bool is_cached(std::string_view text);
    /// The interned cstring of an equal text, or null; never inserts.
    static cstring get_cached(std::string_view text);
    /// Sets `count` to the number of entries and returns the cache footprint.
    static std::size_t cache_size(std::size_t &count);

    // Access.
    const char *c_str() const { return str; }
    explicit operator bool() const { return str != nullptr; }
    bool isNull() const { return str == nullptr; }
    bool isNullOrEmpty() const { return str == nullptr || *str == '\0'; }
    std::size_t size() const { return str ? std::strlen(str) : 0; }
    std::string string() const { return str ? std::string(str) : std::string(); }
    std::string_view string_view() const {
        return str ? std::string_view(str) : std::string_view();
    }
    operator std::string_view() const { return string_view(); }  // NOLINT
#ifndef ABSL_USES_STD_STRING_VIEW
    // The installed Abseil has its own string_view; this lets absl::StrCat
    // and friends take a cstring directly (null adds nothing).
    operator absl::string_view() const {  // NOLINT
        return str ? absl::string_view(str) : absl::string_view();
    }
#endif
    char operator[](std::size_t i) const { return str[i]; }
    const char *begin() const { return str; }
    const char *end() const { return str ? str + std::strlen(str) : str; }
    /// Pointer to the first / last occurrence, or null (also for a null cstring).
    const char *find(int c) const { return str ? std::strchr(str, c) : nullptr; }
    const char *findlast(int c) const { return str ? std::strrchr(str, c) : nullptr; }
    const char *find(const char *s) const { return str ? std::strstr(str, s) : nullptr; }

    // Equality: identity between cstrings; text comparison otherwise.
    bool operator==(cstring a) const { return str == a.str; }
    bool operator!=(cstring a) const { return str != a.str; }
    bool operator==(std::nullptr_t) const { return str == nullptr; }
    bool operator!=(std::nullptr_t) const { return str != nullptr; }
    /// Null equals only a null pointer.
    bool operator==(const char *a) const {
        if (str == nullptr || a == nullptr) return str == a;
        return std::strcmp(str, a) == 0;
    }
    bool operator!=(const char *a) const { return !(*this == a); }
    bool operator==(const std::string &a) const { return str && a == str; }
    bool operator!=(const std::string &a) const { return !(*this == a); }
    bool operator==(std::string_view a) const { return str && a == std::string_view(str); }
    bool operator!=(std::string_view a) const { return !(*this == a); }

    // Ordering: strcmp order, null before everything else.
    bool operator<(const char *a) const {
        if (str == nullptr) return a != nullptr;
        if (a == nullptr) return false;
        return std::strcmp(str, a) < 0;
    }
    bool operator<(cstring a) const { return str != a.str && *this < a.str; }
    bool operator<=(cstring a) const { return !(a < *this); }
    bool operator>(cstring a) const { return a < *this; }
    bool operator>=(cstring a) const { return !(*this < a); }
    bool operator>(const char *a) const {
        if (a == nullptr) return str != nullptr;
        if (str == nullptr) return false;
        return std::strcmp(str, a) > 0;
    }
    bool operator<=(const char *a) const { return !(*this > a); }
    bool operator>=(const char *a) const { return !(*this < a); }

    /// Appends and re-interns; a null cstring counts as empty.
    cstring &operator+=(const char *s);
    cstring &operator+=(std::string s);
    cstring &operator+=(cstring s) { return *this += (s.str ? s.str : ""); }
    cstring &operator+=(char c) {
        const char buf[2] = {c, '\0'};
        return *this += buf;
    }

    // Text operations.
    bool startsWith(std::string_view prefix) const;
    bool endsWith(std::string_view suffix) const;
    /// The prefix up to `at`, a pointer into this text (null: the whole text).
    cstring before(const char *at) const;
    cstring substr(std::size_t pos, std::size_t n = std::string::npos) const;
    cstring replace(char find, char with) const;
    cstring replace(std::string_view find, std::string_view with) const;
    cstring trim(const char *chars = " \t\r\n") const;
    cstring toUpper() const;
    cstring toLower() const;
    cstring capitalize() const;
    cstring indent(std::size_t n) const;
    /// The text escaped for the body of a JSON string, without quotes.
    cstring escapeJson() const;

    /// Joins a range of texts (const char* or cstring, never null) with
    /// `separator` between neighbours; an empty range gives the empty cstring.
    template <typename Iter>
    static cstring join(Iter first, Iter last, const char *separator = " ") {
        std::string result;
        for (Iter it = first; it != last; ++it) {
            if (it != first) result += separator;
            appendText(result, *it);
        }
        return cstring(result);
    }
    template <typename Range>
    static cstring join(const Range &range, const char *separator = " ") {
        return join(std::begin(range), std::end(range), separator);
    }

    /// `base` when `inUse` lacks it; otherwise the first of base<sep><counter>,
    /// counter advancing on every try, that `inUse` lacks.
    template <typename Set>
    static cstring make_unique(const Set &inUse, cstring base, int &counter, char sep = '_') {
        if (inUse.count(base) == 0) return base;
        char suffix[12];
        cstring result;
        do {
            std::snprintf(suffix, sizeof(suffix), "%c%d", sep, counter++);
            result = cstring(base.string() + suffix);
        } while (inUse.count(result) != 0);
        return result;
    }
    template <typename Set>
    static cstring make_unique(const Set &inUse, cstring base, char sep = '_') {
        int counter = 0;
        return make_unique(inUse, base, counter, sep);
    }

    /// The interned empty text and line feed, set before main.
    static cstring empty;
    static cstring newline;
    /// Sets `empty` and `newline` if not yet set; run by every includer.
    static void init_constants();

    template <typename H>
    friend H AbslHashValue(H h, cstring s) {
        return H::combine(std::move(h), reinterpret_cast<std::uintptr_t>(s.str));
    }

 private:
    static void appendText(std::string &out, const char *s) { out += s; }
    static void appendText(std::string &out, cstring s) { out += s.str; }
    static void appendText(std::string &out, const std::string &s) { out += s; }
    static void appendText(std::string &out, std::string_view s) { out += s; }
};

namespace Detail {
// Every translation unit that sees the header makes sure the shared
// constants exist before its own static initialisers use them.
struct CstringInit {
    CstringInit() { cstring::init_constants(); }
};
static const CstringInit cstringInit;  // NOLINT
}  // namespace Detail

inline namespace literals {
/// "text"_cs interns a literal without copying it.
inline cstring operator""_cs(const char *text, std::size_t length) {
    cstring result;
    result.construct_from_literal(text, length);
    return result;
}
}  // namespace literals

/// Writes the text; a null cstring writes "<null>".
std::ostream &operator<<(std::ostream &out, cstring s);

inline bool operator==(const char *a, cstring b) { return b == a; }
inline bool operator!=(const char *a, cstring b) { return b != a; }
inline bool operator==(const std::string &a, cstring b) { return b == a; }
inline bool operator!=(const std::string &a, cstring b) { return b != a; }

// Concatenation gives a std::string and interns nothing; null contributes
// nothing on either side.
std::string operator+(const char *a, cstring b);
std::string operator+(cstring a, const char *b);
std::string operator+(cstring a, cstring b);
std::string operator+(cstring a, char b);
std::string operator+(cstring a, const std::string &b);
std::string operator+(const std::string &a, cstring b);
std::string operator+(cstring a, std::string_view b);
std::string operator+(std::string_view a, cstring b);

}  // namespace P4

namespace std {
template <>
struct hash<P4::cstring> {
    std::size_t operator()(P4::cstring s) const {
        return std::hash<const void *>()(static_cast<const void *>(s.c_str()));
    }
};
}  // namespace std

#endif  // LIB_CSTRING_H_
