#ifndef LIB_SHARED_STRING_MAP_H_
#define LIB_SHARED_STRING_MAP_H_

#include <cstddef>
#include <memory>

#include "lib/string_map.h"

namespace P4 {

/// A string_map shared by the copies of its holder until one of them
/// changes it. The holders this is for are mostly copied as a rewriting
/// walk's working copies, which leave the map as it is and are dropped when
/// nothing changed; copying a map of thousands of names for each of them
/// cost more than the rest of the copy. Reading gives the map; `mutate`
/// gives a map of this holder's own.
template <class V>
class SharedStringMap {
    using Map = string_map<V>;
    std::shared_ptr<Map> map;
    static const Map &none() {
        static const Map *empty = new Map;
        return *empty;
    }

 public:
    using const_iterator = typename Map::const_iterator;
    using value_type = typename Map::value_type;

    const Map &get() const { return map ? *map : none(); }
    Map &mutate() {
        // A holder that the collector freed without destroying it still
        // counts as a sharer: that costs a copy, never a change seen by
        // another holder.
        if (!map)
            map = std::make_shared<Map>();
        else if (map.use_count() > 1)
            map = std::make_shared<Map>(*map);
        return *map;
    }
    const_iterator begin() const { return get().begin(); }
    const_iterator end() const { return get().end(); }
    const_iterator find(cstring name) const { return get().find(name); }
    std::size_t size() const { return map ? map->size() : 0; }
    bool empty() const { return !map || map->empty(); }
    void clear() { map.reset(); }
};

}  // namespace P4

#endif  // LIB_SHARED_STRING_MAP_H_
