/*
 * Exercises an interning string type, whose equal texts share one stored copy, so several checks
 * compare c_str() addresses instead of characters. The cache belongs to the whole process and
 * outlives each test; tests that count entries therefore compare sizes taken before and after, and
 * the order in which a text is first interned can matter. A null handle and the empty text are
 * kept apart throughout, and the operations are checked for which of the two they return.
 */
#include "lib/cstring.h"

#include <absl/strings/str_replace.h>
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "lib/gc.h"

namespace P4 {
namespace {

// Texts are made unique per test so that earlier interning cannot mask faults.

TEST(Cstring, EqualTextsShareOnePointer) {
    // Both strings own a buffer with the same text, so equal pointers below can come only from
    // interning.
    std::string a = "cstr-share-abc", b = a;
    cstring first(a), second(b.c_str());
    EXPECT_EQ(first.c_str(), second.c_str());
    EXPECT_NE(first.c_str(), a.c_str());  // copied, not borrowed
    static const char lit[] = "cstr-share-abc";
    cstring third = cstring::literal(lit);
    EXPECT_EQ(third.c_str(), first.c_str());  // the literal is not used: already interned
}

// The first arrival of a text decides its address. Here that is a literal, which is used in place
// and so must live as long as the cache; an ordinary cstring made earlier from this text would
// have put a copy there instead.
TEST(Cstring, LiteralFirstKeepsTheLiteralAddress) {
    static const char lit[] = "cstr-literal-first";
    cstring fromLiteral = cstring::literal(lit);
    EXPECT_EQ(fromLiteral.c_str(), lit);
    std::string copy = lit;
    EXPECT_EQ(cstring(copy).c_str(), lit);
}

TEST(Cstring, UniqueBufferAdoptedOnlyWhenNew) {
    // Eight bytes hold seven characters and the terminator; the length passed on leaves the
    // terminator out.
    char *fresh = new char[8];
    std::strcpy(fresh, "cu-new1");
    cstring adopted;
    adopted.construct_from_unique(fresh, 7);
    // The cache now points at this buffer, so the test must not delete it. Even a text this short
    // is not copied into the entry.
    EXPECT_EQ(adopted.c_str(), fresh);

    char *dup = new char[8];
    std::strcpy(dup, "cu-new1");
    cstring existing;
    existing.construct_from_unique(dup, 7);
    EXPECT_EQ(existing.c_str(), fresh);
    delete[] dup;  // still ours: the cache did not take it
}

TEST(Cstring, TextsAroundTheInlineLimitSurviveTheirSource) {
    // 7 bytes fit inside an entry, 8 need a buffer of their own; either way
    // the interned copy must not depend on the caller's storage.
    for (std::size_t len : {0u, 1u, 6u, 7u, 8u, 9u, 40u}) {
        std::string text(len, 'q');
        // The empty string has no first character to overwrite.
        if (len) text[0] = 'L';
        cstring s(text);
        std::string expected = text;
        // Overwrites the source in place: an entry that still pointed into it would now read as
        // all 'z'.
        std::fill(text.begin(), text.end(), 'z');
        EXPECT_EQ(s.string(), expected) << len;
        EXPECT_EQ(s.size(), len);
        // The terminator is required for each length, including 0.
        EXPECT_EQ(s.c_str()[len], '\0');
    }
}

TEST(Cstring, LookupsByViewNeverInsert) {
    std::size_t before = 0, after = 0;
    cstring::cache_size(before);
    EXPECT_FALSE(cstring::is_cached("cstr-never-interned-xyz"));
    // An unknown text yields a null handle instead of a new entry, which the unchanged count below
    // confirms.
    EXPECT_TRUE(cstring::get_cached("cstr-never-interned-xyz").isNull());
    cstring::cache_size(after);
    EXPECT_EQ(before, after);

    cstring made("cstr-interned-now");
    EXPECT_TRUE(cstring::is_cached("cstr-interned-now"));
    EXPECT_EQ(cstring::get_cached("cstr-interned-now"), made);
    // The view is compared by length, not up to a NUL.
    EXPECT_TRUE(cstring::get_cached(std::string_view("cstr-interned-now!", 17)) == made);
}

// cache_size reports twice: the number of entries through its reference argument and the bytes as
// its return value.
TEST(Cstring, CacheSizeCountsEntriesAndBytes) {
    std::size_t count0 = 0, count1 = 0;
    std::size_t size0 = cstring::cache_size(count0);
    cstring fresh("cstr-cache-size-probe");
    std::size_t size1 = cstring::cache_size(count1);
    EXPECT_EQ(count1, count0 + 1);
    // The text has 21 characters, and the bytes must grow by more than that, so storage besides
    // the characters is counted too.
    EXPECT_GT(size1 - size0, fresh.size());
}

// The collector's log asks for the size when a collection starts, and a
// collection starts inside an allocation, such as the one an insertion into
// the cache makes: the size read there is the one before the insertion.
struct SizesSeen {
    // Entry counts read from inside allocations, cleared before each insertion.
    std::vector<std::size_t> counts;
    // Set just around the insertion under test, so that allocations made by the test itself are
    // ignored.
    bool recording = false;
};

// Allocation hook; `arg` is the SizesSeen registered with it. The block's address and size do not
// matter here.
void recordCacheSize(void *arg, void **, size_t) {
    auto *seen = static_cast<SizesSeen *>(arg);
    if (!seen->recording) return;
    // push_back may allocate and so enter this hook again. Recording is off meanwhile, which makes
    // the nested call return at once instead of recursing.
    seen->recording = false;
    std::size_t count = 0;
    cstring::cache_size(count);
    seen->counts.push_back(count);
    seen->recording = true;
}

TEST(Cstring, CacheSizeReadDuringAnInsertion) {
    SizesSeen seen;
    std::size_t before = 0, after = 0;
    // Short texts live inside their entries: the only allocations are the
    // set's own.
    std::vector<std::string> texts;
    // From "q0~" with three characters to "q199~" with five, each text stays below the inline
    // limit of seven.
    for (int i = 0; i < 200; ++i) texts.push_back("q" + std::to_string(i) + "~");
    cstring::cache_size(before);
    // The previous hook is kept and put back after the loop; otherwise later allocations would
    // call this one with a pointer to a local that is gone.
    auto saved = set_alloc_trace(recordCacheSize, &seen);
    std::size_t made = 0;
    for (const auto &text : texts) {
        // A text that is already cached adds no entry and would spoil the total in `made`.
        if (cstring::is_cached(text)) continue;
        std::size_t count = 0;
        // Taken before recording starts, this is the count that each read during the insertion has
        // to repeat.
        cstring::cache_size(count);
        seen.counts.clear();
        seen.recording = true;
        cstring interned(text);
        seen.recording = false;
        for (std::size_t inside : seen.counts) EXPECT_EQ(inside, count) << text;
        ++made;
    }
    set_alloc_trace(saved);
    cstring::cache_size(after);
    // Once the insertions are over, the count must include each new text exactly once.
    EXPECT_EQ(after, before + made);
}

TEST(Cstring, SharedConstantsExistBeforeMain) {
    EXPECT_FALSE(cstring::empty.isNull());
    EXPECT_EQ(cstring::empty.string(), "");
    EXPECT_EQ(cstring::newline.string(), "\n");
    EXPECT_EQ(cstring(""), cstring::empty);
    // A null pointer with an explicit length 0 is the empty text, while a null C string on its own
    // is the null handle. The cast in the next check selects the const char * constructor.
    EXPECT_EQ(cstring(nullptr, 0), cstring::empty);
    EXPECT_TRUE(cstring(static_cast<const char *>(nullptr)).isNull());
}

// The operations treat null in two ways: trim and replace hand it back as null, while substr,
// before and escapeJson turn it into the empty text. For prefix and suffix tests it acts like an
// empty text.
TEST(Cstring, NullAndEmptyStayDistinct) {
    cstring null;
    cstring abc("abc");
    EXPECT_NE(null, cstring::empty);
    // A start beyond the end is no error and gives the empty text.
    EXPECT_EQ(abc.substr(10, 3), cstring::empty);
    EXPECT_EQ(null.substr(0, 3), cstring::empty);
    EXPECT_EQ(null.before(nullptr), cstring::empty);
    EXPECT_TRUE(null.trim().isNull());
    EXPECT_TRUE(null.replace('a', 'b').isNull());
    EXPECT_TRUE(null.replace("a", "b").isNull());
    EXPECT_EQ(null.escapeJson(), cstring::empty);
    // Null counts as one empty line, which still receives its three spaces.
    EXPECT_EQ(null.indent(3), cstring("   "));
    EXPECT_EQ(null.string(), "");
    EXPECT_TRUE(null.startsWith(""));
    EXPECT_TRUE(null.endsWith(""));
    EXPECT_FALSE(null.startsWith("a"));
    EXPECT_FALSE(null.endsWith("a"));
    EXPECT_EQ(cstring::empty.trim(), cstring::empty);
    EXPECT_EQ(cstring::empty.toUpper(), cstring::empty);

    std::ostringstream out;
    // Streaming makes null visible as <null>, whereas string() above returned an empty string for
    // it.
    out << null << "|" << cstring::empty << "|" << abc;
    EXPECT_EQ(out.str(), "<null>||abc");
}

TEST(Cstring, TextOperations) {
    // Each row computes its result while the table is built. In "aaaa" the matches at 0 and 2 each
    // become "a", giving "aa"; indent also puts its spaces after a final newline, so "a\n" by 1
    // becomes " a\n ".
    struct Case {
        const char *what;
        cstring got;
        const char *expected;
    } cases[] = {
        {"substr middle", cstring("abcdef").substr(2, 3), "cde"},
        {"substr clipped", cstring("abcdef").substr(4, 100), "ef"},
        {"substr default n", cstring("abcdef").substr(1), "bcdef"},
        {"replace char", cstring("banana").replace('a', 'o'), "bonono"},
        {"replace char by NUL cuts", cstring("banana").replace('a', '\0'), "b"},
        {"replace non-overlapping", cstring("aaaa").replace("aa", "a"), "aa"},
        {"replace not rescanned", cstring("ab").replace("a", "aa"), "aab"},
        {"replace longer", cstring("x.y.z").replace(".", "::"), "x::y::z"},
        {"replace empty find", cstring("abc").replace("", "x"), "abc"},
        {"replace absent", cstring("abc").replace("zz", "x"), "abc"},
        {"trim default", cstring(" \t\r\nab c\n ").trim(), "ab c"},
        {"trim chars", cstring("xxaxbxx").trim("x"), "axb"},
        {"trim all", cstring("   ").trim(), ""},
        {"toUpper", cstring("aBc-1").toUpper(), "ABC-1"},
        {"toLower", cstring("AbC-1").toLower(), "abc-1"},
        {"capitalize", cstring("abc def").capitalize(), "Abc def"},
        {"indent", cstring("a\nb").indent(2), "  a\n  b"},
        {"indent trailing", cstring("a\n").indent(1), " a\n "},
        {"indent zero", cstring("a\nb").indent(0), "a\nb"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(c.got.string(), c.expected) << c.what;
        // Compares handles as well as characters, so that a result has to equal the interned form
        // of the same text.
        EXPECT_EQ(c.got, cstring(c.expected)) << c.what << ": result not interned";
    }
}

TEST(Cstring, PrefixesSuffixesAndBefore) {
    cstring s("prefix_body_suffix");
    EXPECT_TRUE(s.startsWith("prefix"));
    EXPECT_TRUE(s.startsWith(""));
    EXPECT_FALSE(s.startsWith("body"));
    // A prefix longer than the text must simply fail to match.
    EXPECT_FALSE(cstring("ab").startsWith("abc"));
    EXPECT_TRUE(s.endsWith("suffix"));
    EXPECT_FALSE(s.endsWith("prefix"));
    EXPECT_FALSE(cstring("bc").endsWith("abc"));

    // before takes a pointer into the text itself, as find and findlast return it. The first '_'
    // leaves "prefix", the last one "prefix_body", and the start of the text leaves nothing.
    EXPECT_EQ(s.before(s.find('_')), cstring("prefix"));
    EXPECT_EQ(s.before(s.findlast('_')), cstring("prefix_body"));
    EXPECT_EQ(s.before(s.c_str()), cstring::empty);
    EXPECT_EQ(s.before(nullptr), s);  // no position: the whole text
}

TEST(Cstring, EscapeJson) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {"plain/text", "plain/text"},
        {"a\tb", "a\\tb"},
        {"\"q\"", "\\\"q\\\""},
        {"back\\slash", "back\\\\slash"},
        {"\b\f\n\r", "\\b\\f\\n\\r"},
        {"\x01", "\\u0001"},
        {"\x1b", "\\u001b"},
        {"\x1f", "\\u001f"},
        {"\x7f", "\x7f"},
        // UTF-8 passes unchanged; any other byte above 127 is its character.
        {"\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80", "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80"},
        {"caf\xe9.p4", "caf\\u00e9.p4"},
        {"\x80\xff", "\\u0080\\u00ff"},
        {"\xc3", "\\u00c3"},                      // cut short
        {"\xc0\xaf", "\\u00c0\\u00af"},           // overlong
        {"\xed\xa0\x80", "\\u00ed\\u00a0\\u0080"},  // a surrogate
        {"\xe2\x82", "\\u00e2\\u0082"},
        {"\t\"\x01", "\\t\\\"\\u0001"},
    };
    for (const auto &c : cases) EXPECT_EQ(cstring(c.in).escapeJson().string(), c.out) << c.in;
    EXPECT_EQ(cstring::empty.escapeJson(), cstring::empty);
}

TEST(Cstring, EqualityAndOrdering) {
    cstring null, a("a"), b("b");
    // A typed variable makes the comparisons below use the C string overloads.
    const char *nullText = nullptr;
    EXPECT_TRUE(null == nullText);
    EXPECT_FALSE(null == "");
    EXPECT_FALSE(cstring::empty == nullText);
    EXPECT_TRUE(cstring::empty == "");
    EXPECT_TRUE(a == "a");
    EXPECT_TRUE("a" == a);
    EXPECT_TRUE(a == std::string("a"));
    EXPECT_TRUE(a != b);

    // Null sorts before each text, even the empty one, and is not less than itself. No text is
    // less than null, whether null is a handle or a C string.
    EXPECT_TRUE(null < "");
    EXPECT_FALSE(null < nullText);
    EXPECT_FALSE(a < nullText);
    EXPECT_TRUE(a < "b");
    EXPECT_FALSE(b < "a");
    EXPECT_TRUE(null < a);
    EXPECT_FALSE(a < null);
    EXPECT_FALSE(a < a);

    // The set sorts by characters and not by address: whatever the insertion order, "b" comes
    // before "ba" because it is a prefix of it.
    std::set<cstring> ordered = {cstring("m"), null, cstring("b"), cstring::empty, cstring("ba")};
    std::vector<std::string> seen;
    for (auto s : ordered) seen.push_back(s.isNull() ? "<null>" : s.string());
    EXPECT_EQ(seen, (std::vector<std::string>{"<null>", "", "b", "ba", "m"}));
}

TEST(Cstring, ConcatenationDoesNotInternAndSkipsNull) {
    cstring null, ab("ab");
    EXPECT_EQ("x" + ab, "xab");
    EXPECT_EQ(ab + "y", "aby");
    EXPECT_EQ(ab + ab, "abab");
    EXPECT_EQ(ab + '!', "ab!");
    EXPECT_EQ(ab + std::string("s"), "abs");
    EXPECT_EQ(std::string("s") + ab, "sab");
    // A null operand adds nothing, so two nulls give an empty string.
    EXPECT_EQ("x" + null, "x");
    EXPECT_EQ(null + null, "");
    EXPECT_EQ(ab + static_cast<const char *>(nullptr), "ab");

    std::size_t before = 0, after = 0;
    cstring::cache_size(before);
    // The sum is a std::string, and building it must leave the cache as it was.
    std::string joined = ab + "cstr-concat-not-interned";
    cstring::cache_size(after);
    EXPECT_EQ(before, after);
    EXPECT_FALSE(cstring::is_cached(joined));
}

TEST(Cstring, PassesAsAbseilStringView) {
    EXPECT_EQ(absl::StrReplaceAll(cstring("a.b"), {{".", "::"}}), "a::b");
    // A null handle converts to an empty view.
    EXPECT_EQ(absl::StrReplaceAll(cstring(), {{".", "::"}}), "");
}

TEST(Cstring, AppendInterns) {
    // Starts as null, to which the first append adds as if to an empty text. The handle is then
    // moved on to the entry for each longer text.
    cstring s;
    s += "ab";
    EXPECT_EQ(s, cstring("ab"));
    s += std::string("cd");
    s += cstring("e");
    s += 'f';
    EXPECT_EQ(s, cstring("abcdef"));
}

TEST(Cstring, Join) {
    std::vector<cstring> names = {cstring("a"), cstring("b"), cstring("c")};
    EXPECT_EQ(cstring::join(names.begin(), names.end(), ", "), cstring("a, b, c"));
    // The elements may also be plain C strings, and a single one gets no separator.
    std::vector<const char *> one = {"only"};
    EXPECT_EQ(cstring::join(one.begin(), one.end(), ","), cstring("only"));
    std::vector<cstring> none;
    // An empty range gives the empty text and not null.
    cstring joined = cstring::join(none.begin(), none.end(), ",");
    EXPECT_EQ(joined, cstring::empty);
    EXPECT_FALSE(joined.isNull());
}

TEST(Cstring, MakeUnique) {
    std::set<cstring> inUse = {cstring("x"), cstring("x_0")};
    int counter = 0;
    // "x" is taken, so suffixes are tried from the counter: "x_0" is taken too, "x_1" is free. The
    // counter goes up with each try and ends at 2, ready for the next call.
    EXPECT_EQ(cstring::make_unique(inUse, cstring("x"), counter, '_'), cstring("x_1"));
    EXPECT_EQ(counter, 2);

    counter = 5;
    EXPECT_EQ(cstring::make_unique(inUse, cstring("y"), counter, '_'), cstring("y"));
    EXPECT_EQ(counter, 5);  // untouched when the base is free

    // A map works as well as a set, since the names are looked up by key. "n_7" is taken, "n_8" is
    // free, and the counter ends at 9.
    std::unordered_map<cstring, int> used = {{cstring("n"), 0}, {cstring("n_7"), 0}};
    counter = 7;
    EXPECT_EQ(cstring::make_unique(used, cstring("n"), counter, '_'), cstring("n_8"));
    EXPECT_EQ(counter, 9);

    // The counter is signed, and a negative value goes into the name with its sign.
    counter = -1;
    EXPECT_EQ(cstring::make_unique(inUse, cstring("x"), counter, '.'), cstring("x.-1"));
}

TEST(Cstring, HashAndIdentity) {
    std::unordered_map<cstring, int> m;
    m[cstring("k")] = 1;
    // A separate buffer with the same text must find the same key and give the same hash.
    std::string k = "k";
    EXPECT_EQ(m.count(cstring(k)), 1u);
    EXPECT_EQ(std::hash<cstring>()(cstring("k")), std::hash<cstring>()(cstring(k)));
}

}  // namespace
}  // namespace P4
