/*
 * Tests an insertion-ordered hash container at two levels. The first group drives the bare index,
 * hash_vector_base, through a small subclass that keeps the entries in a vector and supplies the
 * hash, comparison and storage callbacks, so probes, entry numbers and rebuilds can be asserted
 * exactly. The index hands out entry numbers and the subclass must append, overwrite or revive the
 * matching vector element, or the two fall out of step. The second group uses hvec_map through its
 * public interface and checks order, holes, copies and moves, once against a plain vector as a
 * model.
 */
#include "lib/hvec_map.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "lib/exceptions.h"

namespace P4 {
namespace {

// What remove() and getidx() give when there is no entry. Entry 0 is a valid answer there, so zero
// cannot mean "absent" as it does for find(), which returns the entry number plus one.
constexpr size_t NONE = ~size_t(0);

/// A minimal container over the index, with a hash the test controls, so that
/// slots, probes and entry numbers can be checked directly.
class IntIndex : public hash_vector_base {
 public:
    // Entry number i of the index is data[i]. An erased entry keeps its element as a hole until a
    // rebuild, so data.size() can exceed the number of live entries.
    std::vector<std::pair<int, int>> data;
    // Slots are derived from this function, so a test that swaps it on a filled table must call
    // redo_hash() before the next lookup. The others set it before the first insertion.
    size_t (*h)(int) = [](int k) { return size_t(k); };
    mutable int compares = 0;  // of a key with an entry's

    explicit IntIndex(size_t expected = 0, bool dups = false)
        : hash_vector_base(true, dups, expected) {}

    using hash_vector_base::clear;
    using hash_vector_base::collisions;
    using hash_vector_base::erased;
    using hash_vector_base::format;
    using hash_vector_base::hashsize;
    using hash_vector_base::inuse;
    using hash_vector_base::lookup_cache;
    using hash_vector_base::lookup;
    using hash_vector_base::lookup_next;
    using hash_vector_base::redo_hash;

    /// True when a new entry was added.
    bool insert(int k, int v = 0) {
        // data.size() must be read after this call, not before: the insertion may compact the
        // table and shrink data. With 15 entries of which 6 are holes, data drops to 9 here and
        // the new key becomes entry 9.
        size_t i = hv_insert(&k);
        if (i < data.size()) {
            // A number marked as erased names a hole to fill again. The bit has to be cleared
            // along with the write, otherwise the entry would still count as erased.
            if (erased.getbit(i)) {
                erased.clrbit(i);
                data[i] = {k, v};
                return true;
            }
            data[i].second = v;
            return false;
        }
        // A new number equals data.size(), so appending at once is what makes data[i] the new
        // key's entry.
        data.push_back({k, v});
        return true;
    }
    size_t remove(int k) { return hash_vector_base::remove(&k); }
    /// Entry number of k, or -1.
    int entry(int k) const {
        lookup_cache c;
        // A result of 0 means absent, and v stands for entry v - 1, so entry 0 comes back as 1.
        size_t v = find(k, &c);
        return v ? int(v - 1) : -1;
    }
    size_t find(int k, lookup_cache *c) const { return hash_vector_base::find(&k, c); }
    size_t find_next(int k, lookup_cache *c) const { return hash_vector_base::find_next(&k, c); }
    unsigned width() const { return format->width; }

 private:
    size_t hashfn(const void *k) const override { return h(*static_cast<const int *>(k)); }
    bool cmpfn(const void *a, const void *b) const override {
        return *static_cast<const int *>(a) == *static_cast<const int *>(b);
    }
    // Only this overload counts, so `compares` tells how many stored entries had their key
    // examined, not how many slots were probed.
    bool cmpfn(const void *k, size_t e) const override {
        ++compares;
        return *static_cast<const int *>(k) == data[e].first;
    }
    const void *getkey(unsigned e) const override { return &data[e].first; }
    void *getval(unsigned e) override { return &data[e].second; }
    unsigned limit() override { return unsigned(data.size()); }
    void resizedata(size_t n) override { data.resize(n); }
    // Key and value move together when a rebuild closes holes: with entry 1 erased out of four,
    // entry 2 moves to 1 and entry 3 to 2.
    void moveentry(size_t to, size_t from) override { data[to] = data[from]; }
};

// Gives all keys the same home slot and the same hash, so the n-th distinct key placed in an empty
// table passes n - 1 others.
size_t constantHash(int) { return 0; }

// Returns the message of the CompilerBug that f throws, or a fixed text without any of the
// expected fragments, so a missing exception fails the caller's search. Other exception types pass
// through.
template <class F>
std::string bugText(F f) {
    try {
        f();
    } catch (const Util::CompilerBug &e) {
        return e.what();
    }
    return "no exception";
}

TEST(HashVector, ConstructionSizesAndWidths) {
    // The expected index size is the smallest 2^n - 1, at least 15, that holds twice the expected
    // entries: 7 needs 14 and gets 15, 8 needs 16 and gets 31. The width is the bytes per slot:
    // since 0 means empty, one byte can name 255 entries and two bytes 65535.
    struct Case {
        size_t expected, hashsize, width;
    } cases[] = {{0, 15, 1},     {7, 15, 1},      {8, 31, 1},        {15, 31, 1},
                 {16, 63, 1},    {255, 511, 1},   {256, 1023, 2},    {300, 1023, 2},
                 {65535, 131071, 2}, {65536, 262143, 4}};
    for (auto &c : cases) {
        IntIndex idx(c.expected);
        EXPECT_EQ(idx.hashsize, c.hashsize) << c.expected;
        EXPECT_EQ(idx.width(), c.width) << c.expected;
    }
    EXPECT_NE(bugText([] { IntIndex idx(size_t(1) << 32); }).find("capacity 4294967296 exceeds max"),
              std::string::npos);
}

// Key k * 3 becomes entry k. The 255th entry is the last that fits one byte, so the 256th forces a
// rebuild with wider slots, which must not renumber anything because there are no holes to close.
TEST(HashVector, WideningAt256thEntryKeepsEntryNumbers) {
    IntIndex idx;
    for (int k = 0; k < 255; ++k) ASSERT_TRUE(idx.insert(k * 3, k));
    EXPECT_EQ(idx.width(), 1u);
    ASSERT_TRUE(idx.insert(255 * 3, 255));
    EXPECT_EQ(idx.width(), 2u);
    for (int k = 0; k < 256; ++k) EXPECT_EQ(idx.entry(k * 3), k);
    EXPECT_EQ(idx.inuse, 256u);
}

TEST(HashVector, RemovalShrinksOrLeavesHoles) {
    IntIndex idx;
    for (int k : {10, 11, 12, 13}) idx.insert(k);

    EXPECT_EQ(idx.remove(13), 3u);  // the last entry goes at once
    EXPECT_EQ(idx.data.size(), 3u);
    EXPECT_TRUE(idx.erased.empty());

    EXPECT_EQ(idx.remove(11), 1u);  // any other leaves a hole
    EXPECT_EQ(idx.data.size(), 3u);
    EXPECT_EQ(idx.inuse, 2u);
    EXPECT_EQ(idx.entry(11), -1);
    EXPECT_EQ(idx.entry(12), 2);
    EXPECT_EQ(idx.remove(11), NONE);  // a hole is not removed twice
    EXPECT_EQ(idx.remove(99), NONE);
    EXPECT_EQ(idx.inuse, 2u);

    // Reinserting the key appends a new entry; the hole stays.
    EXPECT_TRUE(idx.insert(11, 7));
    EXPECT_EQ(idx.entry(11), 3);
    EXPECT_TRUE(idx.erased.getbit(1));

    // The rebuild compacts and renumbers the later entries.
    idx.redo_hash();
    EXPECT_TRUE(idx.erased.empty());
    EXPECT_EQ(idx.data.size(), 3u);
    EXPECT_EQ(idx.entry(10), 0);
    EXPECT_EQ(idx.entry(12), 1);
    EXPECT_EQ(idx.entry(11), 2);
    EXPECT_EQ(idx.data[2].second, 7);
}

TEST(HashVector, FullTableGivesUpAndRebuilds) {
    // Keys 0 to 14 fill all 15 slots, so no empty slot ends a probe for key 15. With no holes the
    // index must grow; with 6 of 15 erased, 9 live entries plus the new one fit in the old size.
    struct Case {
        int removed;         // entries removed (not the last) before the insertion
        size_t hashsize;     // after inserting one more key
        size_t dataSize;
    } cases[] = {
        {0, 31, 16},  // no holes: the index grows
        {6, 15, 10},  // more than a third holes: compaction alone
    };
    for (auto &c : cases) {
        IntIndex idx;
        for (int k = 0; k < 15; ++k) idx.insert(k);
        ASSERT_EQ(idx.hashsize, 15u);
        for (int k = 0; k < c.removed; ++k) idx.remove(k);

        IntIndex::lookup_cache cache;
        // Key 15 has home slot 0 (15 mod 15). The search visits each of the 15 slots once and then
        // gives up; without that bound it would circle for ever. Holes still occupy their slots,
        // so the count is the same in both cases.
        EXPECT_EQ(idx.find(15, &cache), 0u);
        EXPECT_EQ(cache.probes, 15u);
        // Removing an absent key from a full table must not take another entry.
        EXPECT_EQ(idx.remove(15), NONE);
        EXPECT_EQ(idx.inuse, size_t(15 - c.removed));

        EXPECT_TRUE(idx.insert(15));
        EXPECT_EQ(idx.hashsize, c.hashsize) << c.removed;
        EXPECT_EQ(idx.data.size(), c.dataSize) << c.removed;
        for (int k = c.removed; k <= 15; ++k) EXPECT_GE(idx.entry(k), 0) << k;
        for (int k = 0; k < c.removed; ++k) EXPECT_EQ(idx.entry(k), -1) << k;
    }
}

TEST(HashVector, ProbeCountTracksPlacedEntriesOnly) {
    IntIndex idx;
    idx.h = constantHash;
    idx.insert(1);
    idx.insert(2);
    // The first key lands in its home slot and adds 0, the second passes one occupied slot and
    // adds 1. Removing key 2 below takes its share away again.
    EXPECT_EQ(idx.collisions, 1u);
    // Looking up present keys through insertion places nothing.
    for (int i = 0; i < 100; ++i) EXPECT_FALSE(idx.insert(2, i));
    EXPECT_EQ(idx.collisions, 1u);
    EXPECT_EQ(idx.hashsize, 15u);
    EXPECT_EQ(idx.remove(2), 1u);
    EXPECT_EQ(idx.collisions, 0u);

    // Heavy collisions force rebuilds, which keep every key findable.
    for (int k = 2; k < 40; ++k) idx.insert(k, k);
    // Key 1 is entry 0 and the later keys follow in order, so a rebuild that lost or reordered
    // entries would show up as a wrong number.
    for (int k = 1; k < 40; ++k) EXPECT_EQ(idx.entry(k), k - 1);
}

TEST(HashVector, ProbesPassOverOtherHashesWithoutComparing) {
    IntIndex idx;
    for (int k : {0, 15, 30, 45}) idx.insert(k, k);  // one run from slot 0
    // The four keys sit in slots 0 to 3 and passed 0 + 1 + 2 + 3 occupied slots when placed.
    ASSERT_EQ(idx.collisions, 6u);
    idx.compares = 0;
    IntIndex::lookup_cache c;
    EXPECT_EQ(idx.find(45, &c), 4u);
    EXPECT_EQ(c.probes, 3u);
    EXPECT_EQ(idx.find(60, &c), 0u);  // absent, same home slot
    EXPECT_EQ(c.probes, 4u);
    // Hashes 0, 15, 30 and 45 share a slot but differ, so only the matching entry for 45 is
    // compared. The search for 60 passes four entries and compares none.
    EXPECT_EQ(idx.compares, 1);

    // Equal hashes of different keys are still told apart by comparing.
    idx.h = constantHash;
    idx.redo_hash();
    idx.compares = 0;
    EXPECT_EQ(idx.entry(45), 3);
    EXPECT_EQ(idx.entry(60), -1);
    // With equal hashes each search compares all four entries: 45 is the last of them, and 60
    // matches none.
    EXPECT_EQ(idx.compares, 8);
}

TEST(HashVector, ClearedTableKeepsItsIndexSizeAndForgetsEntries) {
    IntIndex idx;
    for (int k = 0; k < 300; ++k) idx.insert(k, k);
    size_t size = idx.hashsize;
    ASSERT_EQ(idx.width(), 2u);
    idx.remove(5);
    // The container owns the entries and the index owns the slots, so both have to be emptied. The
    // entry erased just before makes sure that the hole marks are dropped too.
    idx.data.clear();
    idx.clear();
    EXPECT_EQ(idx.hashsize, size);
    EXPECT_EQ(idx.inuse, 0u);
    EXPECT_EQ(idx.collisions, 0u);
    EXPECT_TRUE(idx.erased.empty());
    for (int k = 0; k < 300; ++k) EXPECT_EQ(idx.entry(k), -1) << k;
    EXPECT_TRUE(idx.insert(7, 1));
    // Numbering starts again at 0 after a clear, which the container relies on, as its vector is
    // empty as well.
    EXPECT_EQ(idx.entry(7), 0);
    EXPECT_EQ(idx.remove(7), 0u);
}

TEST(HashVector, TableEmptiedBeforeItsClearHoldsNoTrace) {
    // Emptied by removals from the end (each slot emptied), from the middle
    // (holes), or by an earlier clear: after the clear, keys that collide
    // all probe the same slots and none is found before it is inserted.
    for (int way = 0; way < 3; ++way) {
        SCOPED_TRACE(way);
        IntIndex idx;
        idx.h = constantHash;
        for (int k = 0; k < 10; ++k) idx.insert(k, k);
        if (way == 0)
            for (int k = 9; k >= 0; --k) idx.remove(k);
        if (way == 1)
            for (int k = 0; k < 10; ++k) idx.remove(k);
        if (way == 2) {
            idx.data.clear();
            idx.clear();
        }
        idx.data.clear();
        idx.clear();
        EXPECT_EQ(idx.inuse, 0u);
        EXPECT_EQ(idx.collisions, 0u);
        for (int k = 0; k < 10; ++k) EXPECT_EQ(idx.entry(k), -1) << k;
        for (int k = 20; k < 25; ++k) EXPECT_TRUE(idx.insert(k, k));
        for (int k = 20; k < 25; ++k) EXPECT_EQ(idx.entry(k), k - 20) << k;
        EXPECT_EQ(idx.entry(3), -1);
        // Five colliding keys in an empty table pass 0 to 4 others. A slot left over from before
        // the clear would lengthen the probes and raise this sum.
        EXPECT_EQ(idx.collisions, 0u + 1 + 2 + 3 + 4);
    }
}

TEST(HashVector, RebuildRefusesDuplicateKeys) {
    IntIndex idx;
    idx.insert(1);
    idx.insert(2);
    // Changes a stored key behind the index's back. The rebuild reads the keys from the entries
    // again, finds 1 twice and must report it, because this table was built without duplicates
    // allowed.
    idx.data[1].first = 1;
    EXPECT_NE(bugText([&] { idx.redo_hash(); })
                  .find("duplicate keys in hash_vector_base::redo_hash"),
              std::string::npos);
}

TEST(HashVector, CacheAccessors) {
    IntIndex idx;
    idx.insert(5, 50);
    IntIndex::lookup_cache c;
    ASSERT_EQ(idx.find(5, &c), 1u);
    EXPECT_EQ(c.getidx(&idx), 0u);
    EXPECT_EQ(*static_cast<const int *>(c.getkey(&idx)), 5);
    EXPECT_EQ(*static_cast<int *>(c.getval(&idx)), 50);
    ASSERT_EQ(idx.find(6, &c), 0u);
    EXPECT_EQ(c.getidx(&idx), NONE);
    EXPECT_EQ(c.getkey(&idx), nullptr);
    // One past the last valid slot, 0 to hashsize - 1, so the accessor must refuse the cache
    // rather than read beyond the index.
    c.slot = idx.hashsize;
    EXPECT_NE(bugText([&] { c.getidx(&idx); }).find("invalid cache"), std::string::npos);
}

TEST(HashVector, DuplicatesAreAllFound) {
    IntIndex idx(0, true);
    idx.h = constantHash;
    EXPECT_EQ(idx.format->dups, 1);
    for (int v : {1, 2, 3}) EXPECT_TRUE(idx.insert(4, v));
    // Shares the hash with the three entries of key 4, so the walk below also has to tell keys
    // apart and stop without returning 9.
    idx.insert(9, 9);
    EXPECT_EQ(idx.data.size(), 4u);
    IntIndex::lookup_cache c;
    std::vector<int> seen;
    int key = 4;
    for (void *p = idx.lookup(&key, &c); p; p = idx.lookup_next(&key, &c))
        seen.push_back(*static_cast<int *>(p));
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));
    idx.redo_hash();  // equal keys are fine here
    EXPECT_EQ(idx.data.size(), 4u);
}

TEST(HashVector, MovedFromTableStaysUsable) {
    IntIndex a;
    a.insert(1);
    IntIndex b(std::move(a));
    // The standard does not fix what a moved-from vector holds in general, so it is emptied
    // explicitly to agree with the index, whose inuse is 0.
    a.data.clear();
    EXPECT_EQ(b.entry(1), 0);
    EXPECT_EQ(a.inuse, 0u);
    EXPECT_EQ(a.entry(1), -1);
    EXPECT_EQ(a.remove(1), NONE);
    EXPECT_TRUE(a.insert(2));
    EXPECT_EQ(a.entry(2), 0);
}

// ---- hvec_map ----

template <class M>
std::vector<std::pair<int, int>> contents(const M &m) {
    std::vector<std::pair<int, int>> rv;
    for (auto &[k, v] : m) rv.emplace_back(k, v);
    return rv;
}

// Keys equal modulo 100 collide; the values are spread over the table so
// that clusters stay short.
struct BadHash {
    // Keys 7, 107 and 207 get the same hash, so only a key comparison separates them.
    size_t operator()(int k) const { return size_t(k % 100) * 2654435761u; }
};

using Map = hvec_map<int, int, BadHash>;
using Pairs = std::vector<std::pair<int, int>>;

TEST(HvecMap, InsertionOrderAndOverwrite) {
    Map m;
    EXPECT_TRUE(m.emplace(30, 1).second);
    EXPECT_TRUE(m.emplace(10, 2).second);
    EXPECT_TRUE(m.emplace(20, 3).second);
    // Unlike std::map, emplace on a present key overwrites the value. The entry keeps its place,
    // so 10 stays second in the order below.
    auto [it, added] = m.emplace(10, 9);
    EXPECT_FALSE(added);
    EXPECT_EQ(it->second, 9);
    m[40] += 5;
    EXPECT_EQ(m[30], 1);
    EXPECT_EQ(contents(m), (Pairs{{30, 1}, {10, 9}, {20, 3}, {40, 5}}));
    EXPECT_EQ(m.size(), 4u);
    EXPECT_EQ(m.at(20), 3);
    EXPECT_THROW(m.at(99), std::out_of_range);
    EXPECT_EQ(m.find(99), m.end());
    EXPECT_EQ(m.count(40), 1u);
}

TEST(HvecMap, EraseSkipsHolesAndReinsertGoesLast) {
    Map m;
    for (int k : {1, 2, 3, 4}) m[k] = k * 10;
    EXPECT_EQ(m.erase(2), 1u);
    EXPECT_EQ(m.erase(2), 0u);
    EXPECT_EQ(m.size(), 3u);
    EXPECT_EQ(m.count(2), 0u);
    EXPECT_EQ(contents(m), (Pairs{{1, 10}, {3, 30}, {4, 40}}));
    m[2] = 5;
    EXPECT_EQ(contents(m), (Pairs{{1, 10}, {3, 30}, {4, 40}, {2, 5}}));

    // Erasing by iterator returns the next live entry, and begin() has to step over the leading
    // hole. Erasing the last entry returns end().
    auto next = m.erase(m.find(1));  // the first entry is a hole now
    EXPECT_EQ(next->first, 3);
    EXPECT_EQ(m.begin()->first, 3);
    next = m.erase(m.find(2));  // the last entry
    EXPECT_EQ(next, m.end());
    EXPECT_EQ(contents(m), (Pairs{{3, 30}, {4, 40}}));

    m.clear();
    EXPECT_TRUE(m.empty());
    EXPECT_EQ(m.begin(), m.end());
    m[7] = 1;
    EXPECT_EQ(contents(m), (Pairs{{7, 1}}));
}

TEST(HvecMap, MatchesAnOrderedModelUnderChurn) {
    // The fixed seed makes each run repeat the same steps. With 600 possible keys and a third of
    // the steps erasing, keys are often erased and inserted again, so holes and rebuilds keep
    // occurring.
    std::mt19937 rng(12345);
    Map m;
    Pairs model;  // live entries in insertion order
    for (int step = 0; step < 20000; ++step) {
        int k = int(rng() % 600);
        auto it = std::find_if(model.begin(), model.end(), [k](auto &p) { return p.first == k; });
        if (rng() % 3 == 0) {
            EXPECT_EQ(m.erase(k), it == model.end() ? 0u : 1u);
            if (it != model.end()) model.erase(it);
        } else {
            bool added = m.emplace(k, step).second;
            EXPECT_EQ(added, it == model.end());
            if (it == model.end())
                model.emplace_back(k, step);
            else
                it->second = step;
        }
        // Comparing the whole contents is costly, so it is done only now and then; the return
        // values are checked at every step.
        if (step % 997 == 0) {
            ASSERT_EQ(contents(m), model) << "step " << step;
        }
    }
    EXPECT_EQ(contents(m), model);
    EXPECT_EQ(m.size(), model.size());
}

TEST(HvecMap, TryEmplaceKeepsPresentValues) {
    Map m;
    m[1] = 10;
    m[2] = 20;
    auto [it, added] = m.try_emplace(1, 99);
    EXPECT_FALSE(added);
    EXPECT_EQ(it->second, 10);
    EXPECT_TRUE(m.try_emplace(3, 30).second);
    m.erase(1);
    // Key 1 was erased, so this counts as a new insertion: the value is taken and the entry goes
    // to the end.
    std::tie(it, added) = m.try_emplace(1, 11);
    EXPECT_TRUE(added);
    EXPECT_EQ(it->second, 11);
    EXPECT_EQ(contents(m), (Pairs{{2, 20}, {3, 30}, {1, 11}}));
}

// Every key of a run shares the home slot; the hashes differ.
struct SameSlotHash {
    // Multiples of 15 all fall on slot 0 while the index has its initial 15 slots; in a larger
    // index they would spread out.
    size_t operator()(int k) const { return size_t(k) * 15; }
};
struct CountingEq {
    // A pointer, so that copies of the functor, including the one inside the map, add to the
    // test's own counter.
    int *count;
    bool operator()(int a, int b) const {
        ++*count;
        return a == b;
    }
};

TEST(HvecMap, LookupsCompareOnlyKeysOfEqualHash) {
    int compares = 0;
    hvec_map<int, int, SameSlotHash, CountingEq> m(0, SameSlotHash(), CountingEq{&compares});
    for (int k = 0; k < 4; ++k) m[k] = k;
    compares = 0;
    EXPECT_EQ(m.at(3), 3);
    EXPECT_EQ(m.count(4), 0u);
    EXPECT_EQ(m.erase(5), 0u);
    // Only at(3) meets an equal hash. Keys 4 and 5 are absent and their hashes differ from the
    // stored ones, so they cost no comparison.
    EXPECT_EQ(compares, 1);
    EXPECT_FALSE(m.emplace(2, 7).second);
    EXPECT_TRUE(m.try_emplace(6, 6).second);
    EXPECT_EQ(compares, 2);
    EXPECT_EQ(m.erase(2), 1u);
    EXPECT_EQ(contents(m), (Pairs{{0, 0}, {1, 1}, {3, 3}, {6, 6}}));
}

TEST(HvecMap, CopiesKeepTheirOwnIndexThroughEveryWidth) {
    // Past 255 and 65535 entries the index widens and is rebuilt.
    hvec_map<int, int> m;
    for (int k = 0; k < 200; ++k) m[k * 7] = k;
    auto copy = m;
    for (int k = 0; k < 70000; ++k) copy.emplace(-k - 1, k);
    for (int k = 0; k < 200; k += 2) copy.erase(k * 7);
    // 200 copied keys plus 70000 negative ones, less the 100 with even k.
    EXPECT_EQ(copy.size(), 70100u);
    EXPECT_EQ(m.size(), 200u);
    for (int k = 0; k < 200; ++k) {
        EXPECT_EQ(m.at(k * 7), k);
        EXPECT_EQ(copy.count(k * 7), size_t(k % 2));
    }
    for (int k = 0; k < 70000; k += 997) EXPECT_EQ(copy.at(-k - 1), k);
    // Key 0 was the first entry and is now a hole, so iteration starts at 7, the key for k = 1.
    EXPECT_EQ(copy.begin()->first, 7);
    EXPECT_EQ(m.count(-1), 0u);
    auto again = copy;
    again.clear();
    EXPECT_TRUE(again.empty());
    EXPECT_EQ(copy.at(-70000), 69999);
}

TEST(HvecMap, PointerKeysCopiesAndMoves) {
    static int objs[5];
    hvec_map<const int *, std::string> m;
    // The addresses are inserted out of ascending order, so iteration sorted by pointer would give
    // 0, 3, 4 and fail.
    for (int i : {3, 0, 4}) m[&objs[i]] = std::to_string(i);
    std::vector<std::string> order;
    for (auto &kv : m) order.push_back(kv.second);
    EXPECT_EQ(order, (std::vector<std::string>{"3", "0", "4"}));

    auto copy = m;
    copy[&objs[1]] = "1";
    copy.erase(&objs[3]);
    EXPECT_EQ(m.size(), 3u);
    EXPECT_EQ(m.count(&objs[1]), 0u);
    EXPECT_EQ(m.at(&objs[3]), "3");

    auto moved = std::move(m);
    EXPECT_EQ(moved.size(), 3u);
    EXPECT_TRUE(m.empty());
    EXPECT_EQ(m.begin(), m.end());
    // A moved-from map must be more than empty: it has to accept insertions again.
    m[&objs[2]] = "2";
    EXPECT_EQ(m.size(), 1u);

    const auto &cm = moved;
    EXPECT_EQ(cm.find(&objs[4])->second, "4");
    size_t n = 0;
    for (auto it = cm.begin(); it != cm.end(); ++it) ++n;
    EXPECT_EQ(n, 3u);
}

}  // namespace
}  // namespace P4
