#ifndef LIB_SHARED_STRING_MAP_H_
#define LIB_SHARED_STRING_MAP_H_

#include <cstddef>

#include "lib/string_map.h"

namespace P4 {

/// A string_map shared by the copies of its holder until one of them
/// changes it. The holders this is for are mostly copied as a rewriting
/// walk's working copies, which leave the map as it is and are dropped when
/// nothing changed; copying a map of thousands of names for each of them
/// cost more than the rest of the copy. Reading gives the map; `mutate`
/// gives a map of this holder's own. An empty map takes no block.
template <class V>
class SharedStringMap {
    using Map = string_map<V>;
    const Map *map = nullptr;
    /// Whether `map` is this holder's alone. A copy shares it, and from
    /// then on neither side changes it in place.
    mutable bool own = false;
    static const Map &none() {
        static const Map *empty = new Map;
        return *empty;
    }

 public:
    using const_iterator = typename Map::const_iterator;
    using value_type = typename Map::value_type;

    SharedStringMap() = default;
    SharedStringMap(const SharedStringMap &other) : map(other.map) { other.own = false; }
    SharedStringMap(SharedStringMap &&other) noexcept : map(other.map), own(other.own) {
        other.map = nullptr;
        other.own = false;
    }
    SharedStringMap &operator=(const SharedStringMap &other) {
        if (this == &other) return *this;
        release();
        map = other.map;
        other.own = false;
        return *this;
    }
    SharedStringMap &operator=(SharedStringMap &&other) noexcept {
        if (this == &other) return *this;
        release();
        map = other.map;
        own = other.own;
        other.map = nullptr;
        other.own = false;
        return *this;
    }
    ~SharedStringMap() { release(); }

    const Map &get() const { return map ? *map : none(); }
    Map &mutate() {
        if (!own) {
            map = map ? new Map(*map) : new Map;
            own = true;
        }
        return *const_cast<Map *>(map);
    }
    const_iterator begin() const { return get().begin(); }
    const_iterator end() const { return get().end(); }
    const_iterator find(cstring name) const { return get().find(name); }
    std::size_t size() const { return map ? map->size() : 0; }
    bool empty() const { return map == nullptr || map->empty(); }
    void clear() { release(); }

 private:
    /// Drops the map, deleting it when no other holder can read it.
    void release() {
        if (own) delete map;
        map = nullptr;
        own = false;
    }
};

}  // namespace P4

#endif  // LIB_SHARED_STRING_MAP_H_
