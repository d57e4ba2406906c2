/*
 * Covers the insertion-ordered containers ordered_map, ordered_set and string_map, plus the
 * bounds-checked safe_vector. The ordered containers must keep two things in step, the sequence of
 * elements and the lookup by key, so the tests follow changes with both an iteration and a find.
 * Copies are altered, or their source cleared, to show that the two sides share nothing. For
 * string_map the tests also watch the cstring cache, as a failed lookup must not add to it.
 */
#include <gtest/gtest.h>

#include <iterator>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "lib/cstring.h"
#include "lib/ordered_map.h"
#include "lib/ordered_set.h"
#include "lib/safe_vector.h"
#include "lib/string_map.h"

namespace P4 {
namespace {

// Flattens a map into a vector in iteration order, so comparing with Entries checks order as well
// as contents. Converting the key lets std::string and cstring maps share it.
template <class Map>
std::vector<std::pair<std::string, int>> entries(const Map &m) {
    std::vector<std::pair<std::string, int>> rv;
    for (const auto &[k, v] : m) rv.emplace_back(std::string(k), v);
    return rv;
}
using Entries = std::vector<std::pair<std::string, int>>;

TEST(OrderedMap, IteratesInInsertionOrderNotKeyOrder) {
    ordered_map<std::string, int> m;
    m["zeta"] = 1;
    m.emplace("alpha", 2);
    m.insert({"mid", 3});
    EXPECT_EQ(entries(m), (Entries{{"zeta", 1}, {"alpha", 2}, {"mid", 3}}));
    EXPECT_EQ(m.rbegin()->first, "mid");
    EXPECT_EQ(m.size(), 3u);
}

TEST(OrderedMap, PresentKeyKeepsItsEntryAndPlace) {
    ordered_map<std::string, int> m = {{"a", 1}, {"b", 2}};
    // emplace on a present key changes nothing: the iterator points at the old entry, still 1, and
    // the flag is false.
    auto [it, inserted] = m.emplace("a", 9);
    EXPECT_FALSE(inserted);
    EXPECT_EQ(it->second, 1);
    EXPECT_FALSE(m.insert({"b", 9}).second);
    m["a"] = 5;  // assignment through [] keeps the place
    EXPECT_EQ(entries(m), (Entries{{"a", 5}, {"b", 2}}));
    // Unlike insert, this overwrites the value, but the entry keeps its position.
    m.insert_or_assign("b", 7);
    EXPECT_EQ(entries(m), (Entries{{"a", 5}, {"b", 7}}));
}

TEST(OrderedMap, LookupAndErase) {
    ordered_map<std::string, int> m = {{"a", 1}, {"b", 2}, {"c", 3}};
    EXPECT_EQ(m.find("b")->second, 2);
    EXPECT_EQ(m.find("x"), m.end());
    EXPECT_EQ(m.count("c"), 1u);
    EXPECT_EQ(m.count("x"), 0u);
    EXPECT_EQ(m.at("a"), 1);
    EXPECT_THROW(m.at("x"), std::out_of_range);
    EXPECT_EQ(std::as_const(m).at("c"), 3);

    EXPECT_EQ(m.erase("b"), 1u);
    EXPECT_EQ(m.erase("b"), 0u);
    EXPECT_EQ(m.find("b"), m.end());
    // Erasing through an iterator returns the next entry in insertion order. That is "c", because
    // "b" is already gone.
    auto next = m.erase(m.find("a"));
    EXPECT_EQ(next->first, "c");
    m["a"] = 4;  // a re-inserted key goes to the end
    EXPECT_EQ(entries(m), (Entries{{"c", 3}, {"a", 4}}));
    // The range form has to clear the lookup side too; the find afterwards would otherwise return
    // an erased entry.
    m.erase(m.begin(), m.end());
    EXPECT_TRUE(m.empty());
    EXPECT_EQ(m.find("a"), m.end());
}

TEST(OrderedMap, HintedInsertAppends) {
    ordered_map<std::string, int> m = {{"a", 1}, {"c", 3}};
    // The hint does not decide the position: "b" lands last although the hint is the beginning.
    // With a present key the call returns the existing entry, so its value is still 1, not 9.
    auto it = m.insert(m.cbegin(), {"b", 2});
    EXPECT_EQ(it->first, "b");
    EXPECT_EQ(m.find("b"), it);
    EXPECT_EQ(m.insert(m.cbegin(), {"a", 9})->second, 1);
    EXPECT_EQ(entries(m), (Entries{{"a", 1}, {"c", 3}, {"b", 2}}));
}

TEST(OrderedMap, CopiesHaveTheirOwnIndex) {
    ordered_map<std::string, int> src = {{"x", 1}, {"y", 2}};
    ordered_map<std::string, int> copy(src);
    // Changing and erasing in the copy would show in src if both used the same entries or lookup.
    copy["x"] = 10;
    copy.erase("y");
    EXPECT_EQ(entries(src), (Entries{{"x", 1}, {"y", 2}}));
    EXPECT_EQ(src.find("y")->second, 2);
    EXPECT_EQ(entries(copy), (Entries{{"x", 10}}));

    ordered_map<std::string, int> assigned = {{"old", 0}};
    assigned = src;
    // The source is cleared before the assigned map is read, so lookups that still led into src
    // would fail. The former key "old" must be gone as well.
    src.clear();
    EXPECT_EQ(entries(assigned), (Entries{{"x", 1}, {"y", 2}}));
    EXPECT_EQ(assigned.find("old"), assigned.end());
    EXPECT_EQ(assigned.find("y")->second, 2);

    ordered_map<std::string, int> moved(std::move(assigned));
    EXPECT_EQ(moved.find("x")->second, 1);
}

TEST(OrderedMap, EqualityIsPositional) {
    // The same pairs in a different order compare unequal.
    ordered_map<std::string, int> xy = {{"x", 1}, {"y", 2}};
    ordered_map<std::string, int> yx = {{"y", 2}, {"x", 1}};
    ordered_map<std::string, int> xy2 = {{"x", 1}, {"y", 2}};
    EXPECT_TRUE(xy == xy2);
    EXPECT_FALSE(xy == yx);
    xy2["y"] = 3;
    EXPECT_TRUE(xy != xy2);
}

TEST(OrderedMap, CstringKeysOrderByText) {
    ordered_map<cstring, int> m;
    m[cstring("b")] = 1;
    m[cstring("a")] = 2;
    // The lookup key is built from a separate buffer, so it must be matched by its characters.
    std::string b = "b";
    EXPECT_EQ(m.find(cstring(b))->second, 1);
    EXPECT_EQ(m.begin()->first, cstring("b"));
}

TEST(OrderedSet, InsertionOrderAndDuplicates) {
    ordered_set<int> s;
    EXPECT_TRUE(s.insert(3).second);
    EXPECT_TRUE(s.insert(1).second);
    auto [it, inserted] = s.emplace(3);
    EXPECT_FALSE(inserted);
    // The rejected duplicate yields an iterator to the first 3, at its original place.
    EXPECT_EQ(it, s.begin());
    // The list adds 2 and skips 1, which is already present, giving 3, 1, 2.
    s.insert({2, 1});
    EXPECT_EQ(std::vector<int>(s.begin(), s.end()), (std::vector<int>{3, 1, 2}));
    EXPECT_EQ(*s.rbegin(), 2);
    EXPECT_EQ(s.count(1), 1u);
    EXPECT_EQ(s.find(7), s.end());
}

TEST(OrderedSet, EraseAndPopFront) {
    // Traced through: 5 is popped, 7 erased, then 6 erased with 8 as its successor. Inserting 6
    // again puts it behind 8.
    ordered_set<int> s = {5, 6, 7, 8};
    s.pop_front();
    EXPECT_EQ(s.front(), 6);
    EXPECT_EQ(s.erase(7), 1u);
    EXPECT_EQ(s.erase(7), 0u);
    auto next = s.erase(s.find(6));
    EXPECT_EQ(*next, 8);
    s.insert(6);
    EXPECT_EQ(std::vector<int>(s.begin(), s.end()), (std::vector<int>{8, 6}));
    EXPECT_EQ(s.find(6), std::prev(s.end()));
}

TEST(OrderedSet, InserterKeepsSourceOrderAndCopiesAreIndependent) {
    std::vector<int> src = {4, 2, 4, 9};
    ordered_set<int> s;
    // std::inserter hands the iterator returned by one insert on to the next, so after the
    // duplicate 4 the hint may lie mid-set. 9 must still land last.
    std::copy(src.begin(), src.end(), std::inserter(s, s.end()));
    EXPECT_EQ(std::vector<int>(s.begin(), s.end()), (std::vector<int>{4, 2, 9}));

    ordered_set<int> copy = s;
    copy.erase(2);
    EXPECT_TRUE(s.contains(2));
    EXPECT_FALSE(copy.contains(2));
    EXPECT_EQ(copy.find(9), std::prev(copy.end()));
    EXPECT_FALSE(s == copy);
}

TEST(StringMap, OrderAndLookupByAnyText) {
    string_map<int> m;
    m[cstring("b")] = 1;
    m["a"] = 2;
    m.emplace(cstring("c"), 3);
    EXPECT_EQ(entries(m), (Entries{{"b", 1}, {"a", 2}, {"c", 3}}));
    // These lookups use a view, a std::string, a literal and a cstring, and must agree on the
    // stored key.
    EXPECT_EQ(m.find(std::string_view("a"))->second, 2);
    EXPECT_EQ(m.find(std::string("c"))->second, 3);
    EXPECT_EQ(m.find("b")->second, 1);
    EXPECT_EQ(m.at(cstring("a")), 2);
    EXPECT_THROW(m.at("zz"), std::out_of_range);
    // A null cstring is an ordinary miss, not an error.
    EXPECT_EQ(m.find(cstring()), m.end());
}

TEST(StringMap, AbsentTextIsNotInterned) {
    // Built before the cache is measured, because making the key "k" may itself add an entry.
    string_map<int> m = {{cstring("k"), 1}};
    std::size_t before = 0, after = 0;
    cstring::cache_size(before);
    EXPECT_EQ(m.find(std::string_view("string-map-never-interned")), m.end());
    EXPECT_EQ(m.count("string-map-never-interned"), 0u);
    EXPECT_EQ(m.erase("string-map-never-interned"), 0u);
    cstring::cache_size(after);
    // An unchanged count shows that find, count and erase looked the text up without interning it.
    EXPECT_EQ(before, after);
    // Interned elsewhere but not a key: still absent.
    cstring other("string-map-other");
    // This takes the other path: the text is in the cache, so absence must be decided by the map
    // itself.
    EXPECT_FALSE(m.contains(other));
}

TEST(StringMap, EmplaceKeepsExistingAndCopiesRebuildIndex) {
    string_map<int> m;
    EXPECT_TRUE(m.emplace(cstring("x"), 1).second);
    auto [it, inserted] = m.emplace(cstring("x"), 2);
    EXPECT_FALSE(inserted);
    EXPECT_EQ(it->second, 1);
    m.emplace(cstring("y"), 2);

    string_map<int> copy(m);
    // Removing "x" and adding it again moves it behind "y" in the copy, while m keeps its order
    // and values.
    copy.erase(copy.find("x"));
    copy["x"] = 5;
    EXPECT_EQ(entries(m), (Entries{{"x", 1}, {"y", 2}}));
    EXPECT_EQ(entries(copy), (Entries{{"y", 2}, {"x", 5}}));
    EXPECT_EQ(m.find("x")->second, 1);

    string_map<int> assigned;
    assigned = copy;
    // Clearing copy must empty its lookup too, and must leave assigned intact.
    copy.clear();
    EXPECT_TRUE(copy.empty());
    EXPECT_EQ(copy.find("y"), copy.end());
    EXPECT_EQ(assigned.find("y")->second, 2);
}

TEST(SafeVector, CheckedIndexing) {
    safe_vector<int> v = {1, 2, 3};
    v[1] = 20;
    EXPECT_EQ(v[1], 20);
    EXPECT_EQ(std::as_const(v)[2], 3);
    // 3 is the first index past the end and 100 is well beyond it, so an off-by-one in the check
    // would show.
    for (std::size_t bad : {std::size_t(3), std::size_t(100)}) {
        try {
            (void)std::as_const(v)[bad];
            FAIL() << bad;
        } catch (const std::out_of_range &e) {
            // A stack trace may follow the message.
            std::string expected = "vector::_M_range_check: __n (which is " +
                                   std::to_string(bad) + ") >= this->size() (which is 3)";
            EXPECT_EQ(std::string(e.what()).substr(0, expected.size()), expected);
        }
    }
    safe_vector<int> empty;
    // The non-const operator checks as well, so the write throws instead of touching storage that
    // does not exist.
    EXPECT_THROW(empty[0] = 1, std::out_of_range);
}

}  // namespace
}  // namespace P4
