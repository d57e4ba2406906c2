#ifndef LIB_ITERATOR_H_
#define LIB_ITERATOR_H_

#include <iterator>
#include <type_traits>
#include <utility>

namespace P4 {

/// Walks the entries of a map but yields only the mapped values, in the
/// map's own order. Works over any iterator whose value is a pair.
template <class PairIter>
class IterValues {
    PairIter it;

 public:
    using iterator_category = typename std::iterator_traits<PairIter>::iterator_category;
    using reference = decltype((std::declval<PairIter>()->second));
    using value_type = std::remove_cv_t<std::remove_reference_t<reference>>;
    using difference_type = typename std::iterator_traits<PairIter>::difference_type;
    using pointer = std::add_pointer_t<std::remove_reference_t<reference>>;

    IterValues() = default;
    explicit IterValues(PairIter i) : it(i) {}

    reference operator*() const { return it->second; }
    pointer operator->() const { return &it->second; }
    IterValues &operator++() {
        ++it;
        return *this;
    }
    IterValues operator++(int) {
        IterValues copy = *this;
        ++it;
        return copy;
    }
    IterValues &operator--() {
        --it;
        return *this;
    }
    IterValues operator--(int) {
        IterValues copy = *this;
        --it;
        return copy;
    }
    bool operator==(const IterValues &other) const { return it == other.it; }
    bool operator!=(const IterValues &other) const { return it != other.it; }
    PairIter base() const { return it; }
};

/// A range of the values of a map, for range-for loops.
template <class Map>
class MapValues {
    Map &map;

 public:
    explicit MapValues(Map &m) : map(m) {}
    auto begin() const { return IterValues<decltype(map.begin())>(map.begin()); }
    auto end() const { return IterValues<decltype(map.end())>(map.end()); }
};

template <class Map>
MapValues<Map> Values(Map &m) {
    return MapValues<Map>(m);
}

}  // namespace P4

#endif  // LIB_ITERATOR_H_
