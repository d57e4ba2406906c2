/*
 * Checks that Values() walks only the mapped values of a map, in that map's own iteration order,
 * and yields references into the map rather than copies.
 */
#include "lib/iterator.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "lib/cstring.h"
#include "lib/ordered_map.h"
#include "lib/string_map.h"

namespace P4 {

template <class Map>
std::vector<int> valuesOf(Map &m) {
    std::vector<int> out;
    for (int v : Values(m)) out.push_back(v);
    return out;
}

TEST(IterValues, FollowsEachMapsOwnOrder) {
    std::map<int, int> sorted{{3, 30}, {1, 10}, {2, 20}};
    EXPECT_EQ(valuesOf(sorted), (std::vector<int>{10, 20, 30}));

    ordered_map<int, int> inserted;
    inserted.emplace(3, 30);
    inserted.emplace(1, 10);
    inserted.emplace(2, 20);
    EXPECT_EQ(valuesOf(inserted), (std::vector<int>{30, 10, 20}));

    // Inserted as b, a and expected as 2, 1: this map keeps insertion order, where sorting would
    // give 1, 2.
    string_map<int> names;
    names.emplace(cstring("b"), 2);
    names.emplace(cstring("a"), 1);
    EXPECT_EQ(valuesOf(names), (std::vector<int>{2, 1}));
}

TEST(IterValues, WritesThroughToTheMap) {
    std::map<int, int> m{{1, 1}, {2, 2}};
    for (int &v : Values(m)) v *= 10;
    EXPECT_EQ(m.at(2), 20);
    IterValues<std::map<int, int>::iterator> it(m.begin());
    // Post-increment must yield the value at the old position.
    EXPECT_EQ(*it++, 10);
    EXPECT_EQ(*it, 20);
}

}  // namespace P4
