/*
 * Checks PersistentMap against std::map and checks that copies share structure. A random run
 * derives thousands of versions from one another, applies each change to a std::map model too, and
 * then compares lookup, iteration, difference and merge for a sample of them. A second test uses a
 * large map with three changes and bounds the number of keys visited. Differences may include keys
 * whose entries are equal, so the tests ask that real differences are reported, not that nothing
 * else is.
 */
#include "lib/persistent_map.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <vector>

namespace P4 {
namespace {

using Map = PersistentMap<int, int>;

/// Few distinct priorities, so that ties must be broken the same way
/// whatever the order of insertion.
struct CoarsePriority {
    // Gives just 0, 1 or 2, so among the keys 0 to 199 used below, 66 or 67 share each priority.
    uint64_t operator()(int key) const { return static_cast<uint64_t>(key % 3); }
};

// Copies the map by iterating over it, checking on the way that keys strictly rise and that size
// agrees with the number of entries seen. The first flag is there because no int could serve as a
// "before the start" value.
template <class M>
std::map<int, int> contents(const M &map) {
    std::map<int, int> result;
    int previous = 0;
    bool first = true;
    for (const auto &[key, value] : map) {
        EXPECT_TRUE(first || previous < key) << "out of order at " << key;
        previous = key;
        first = false;
        result[key] = value;
    }
    EXPECT_EQ(result.size(), map.size());
    return result;
}

// Collects the reported keys in the order of the walk. A null pointer from the walk must mean that
// the map on that side lacks the key.
template <class M>
std::vector<int> differingKeys(const M &a, const M &b) {
    std::vector<int> keys;
    a.forEachDifference(b, [&](int key, const int *mine, const int *theirs) {
        // The values, not where they stand: the walk may copy nodes.
        for (auto [value, map] : {std::pair(mine, &a), std::pair(theirs, &b)}) {
            const int *found = map->find(key);
            EXPECT_EQ(value != nullptr, found != nullptr);
            if (value != nullptr && found != nullptr) {
                EXPECT_EQ(*value, *found);
            }
        }
        keys.push_back(key);
    });
    return keys;
}

// Versions derived from one another by random changes behave like copies of
// std::map, keep their own contents when the others change, and differ,
// as forEachDifference tells, in every key whose entry differs, in order.
template <class M>
void checkAgainstStdMap(unsigned seed) {
    // A fixed seed yields the same sequence on each run, so a failure can be repeated.
    std::mt19937 random(seed);
    std::vector<M> versions(1);
    std::vector<std::map<int, int>> expected(1);
    for (int step = 0; step < 3000; ++step) {
        // Any earlier version may be the parent, so the versions form a branching tree and not one
        // chain.
        size_t from = random() % versions.size();
        M map = versions[from];
        std::map<int, int> model = expected[from];
        // Starts at 0 to 3 and counts down through 0, which makes one to four changes.
        for (int change = random() % 4; change >= 0; --change) {
            int key = static_cast<int>(random() % 200);
            if (random() % 3 == 0) {
                EXPECT_EQ(map.erase(key), model.erase(key) == 1);
            } else {
                // Just five values, so a set often writes what is already there, and equal entries
                // arise through different histories.
                int value = static_cast<int>(random() % 5);
                map.set(key, value);
                model[key] = value;
            }
        }
        versions.push_back(map);
        expected.push_back(model);
    }
    // Of the 3001 versions this samples 31, from 0 to 2910.
    for (size_t i = 0; i < versions.size(); i += 97) {
        ASSERT_EQ(contents(versions[i]), expected[i]) << "version " << i;
        // Starts below the smallest possible key, so upper_bound is also asked for the first
        // entry.
        for (int key = -1; key <= 200; key += 7) {
            auto found = expected[i].find(key);
            const int *value = versions[i].find(key);
            EXPECT_EQ(value != nullptr, found != expected[i].end());
            if (value != nullptr) {
                EXPECT_EQ(*value, found->second);
            }
            auto above = expected[i].upper_bound(key);
            auto it = versions[i].upper_bound(key);
            EXPECT_EQ(it == versions[i].end(), above == expected[i].end());
            // Both ends are tested again because the EXPECT above does not stop the test, and an
            // end iterator must not be dereferenced.
            if (above != expected[i].end() && it != versions[i].end()) {
                EXPECT_EQ(it->first, above->first);
            }
        }
        // Spreads the partners over older and newer versions: i = 0 gives 5, and i = 97 gives 3012
        // % 3001 = 11.
        size_t j = (i * 31 + 5) % versions.size();
        std::vector<int> reported = differingKeys(versions[i], versions[j]);
        EXPECT_TRUE(std::is_sorted(reported.begin(), reported.end()));
        EXPECT_EQ(std::adjacent_find(reported.begin(), reported.end()), reported.end());
        // Merged: this map's keys, each valued from both sides.
        M merged = versions[i];
        std::vector<int> visited;
        // The walk may leave out parts that both maps share, so visited is checked for order and
        // not for completeness. Skipping is harmless here because the larger of two equal values
        // is that same value; a function passed to mergeFrom needs this property.
        merged.mergeFrom(versions[j], [&](int key, int mine, const int *theirs) {
            visited.push_back(key);
            return theirs == nullptr ? mine : std::max(mine, *theirs);
        });
        EXPECT_TRUE(std::is_sorted(visited.begin(), visited.end()));
        std::map<int, int> mergedModel = expected[i];
        // Keys found only in versions[j] are not added, as the merge keeps to this map's keys.
        for (auto &[key, value] : mergedModel) {
            auto theirs = expected[j].find(key);
            if (theirs != expected[j].end()) value = std::max(value, theirs->second);
        }
        EXPECT_EQ(contents(merged), mergedModel) << "merging " << j << " into " << i;
        // The merge worked on a copy, and the version it was copied from must be unchanged.
        EXPECT_EQ(contents(versions[i]), expected[i]);
        for (int key = 0; key < 200; ++key) {
            auto a = expected[i].find(key), b = expected[j].find(key);
            bool inA = a != expected[i].end(), inB = b != expected[j].end();
            bool differs = inA != inB || (inA && a->second != b->second);
            if (differs) {
                EXPECT_TRUE(std::binary_search(reported.begin(), reported.end(), key))
                    << "key " << key << " differs between " << i << " and " << j;
            }
        }
    }
}

TEST(PersistentMap, BehavesLikeCopiesOfAnOrderedMap) {
    checkAgainstStdMap<Map>(1);
    checkAgainstStdMap<PersistentMap<int, int, std::less<int>, CoarsePriority>>(2);
}

TEST(PersistentMap, DifferenceSkipsWhatTheMapsShare) {
    Map big;
    for (int key = 0; key < 10000; ++key) big.set(key, key);
    Map changed = big;
    changed.set(5000, -1);
    changed.erase(42);
    changed.set(20000, 1);
    // Only the three changed keys and the nodes on their paths are visited.
    std::vector<int> reported = differingKeys(big, changed);
    // The two maps hold 10001 distinct keys between them, so staying under 200 is possible only if
    // shared parts are skipped.
    EXPECT_LT(reported.size(), 200u);
    for (int key : {42, 5000, 20000})
        EXPECT_TRUE(std::binary_search(reported.begin(), reported.end(), key)) << key;
    EXPECT_EQ(*big.find(5000), 5000);
    EXPECT_EQ(big.size(), 10000u);
    // One key erased and one added leave the size as it was.
    EXPECT_EQ(changed.size(), 10000u);
    EXPECT_TRUE(differingKeys(changed, changed).empty());

    // A merge that takes the other side's values ends with the other side's
    // nodes, so that the two no longer differ.
    Map merged = big;
    int calls = 0;
    merged.mergeFrom(changed, [&](int, int mine, const int *theirs) {
        ++calls;
        // Key 42 is missing from changed and keeps its own value; key 20000 is missing from big
        // and never reaches this function.
        return theirs ? *theirs : mine;
    });
    EXPECT_LT(calls, 200);
    EXPECT_EQ(*merged.find(5000), -1);
    EXPECT_EQ(*merged.find(42), 42);
    EXPECT_EQ(merged.find(20000), nullptr);
    // Keys 42 and 20000 still differ after the merge, so the list is expected to be short, not
    // empty.
    std::vector<int> left = differingKeys(merged, changed);
    EXPECT_LT(left.size(), 100u);
}

}  // namespace
}  // namespace P4
